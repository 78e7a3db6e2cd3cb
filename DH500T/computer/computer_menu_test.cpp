// The computer prompt and defence power.
#include "DH500T/computer/computer.h"

#include "DH500T/computer/computer_fixture.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

// Alice starts each test in sector 5. The defence power tests build on this fixture as well.
class ComputerMenuTest : public ComputerTest {
 protected:
  void SetUp() override { EnterAs(5); }
};

// Four keys give four prompts: the help, two refusals and the exit. A bare Enter counts as an
// invalid command, just like an unknown letter.
TEST_F(ComputerMenuTest, ListsItsCommandsRefusesOthersAndSwitchesOffToArrive) {
  u.kit.Type({"?", "x", "", "1"});
  EXPECT_EQ(ComputerMenu(game), EntryPoint::Arrive);

  const std::string prompt = "Computer command? (? = HELP) ";
  EXPECT_THAT(Lines(), ElementsAre("", "<Computer activated>", "", "", prompt, "", " Computer commands ",
                                   " 1)  Exit computer ", " 2)  Port report   ", " 3)  Sector finder ", " 4)  Rank players  ",
                                   " 5)  Send Message  ", " 6)  Defense Power ", "", "", prompt,
                                   "Invalid command.  Enter ? for help", "", "", prompt,
                                   "Invalid command.  Enter ? for help", "", "", prompt, "",
                                   "<Computer deactivated>"));
  ExpectLooks({
      {"<Computer activated>", kWhite, kBlink}, {prompt, kBrown}, {" Computer commands ", {}, kUnderline},
      {" 6)  Defense Power ", kWhite, kBold}, {"Invalid command.", kGreen}, {"<Computer deactivated>", {}, kUnderline},
  });
  // Neither the help, the refusals nor switching off has cost a turn.
  EXPECT_EQ(Alice().turns_left(), 30);
}

// The finder must start from sector 5, which proves that the prompt replaced the stale value
// before the command ran.
TEST_F(ComputerMenuTest, EachPromptTakesTheSectorFromTheStoredShip) {
  game.CurrentSector = 40;  // stale: the record says 5
  u.kit.Type({"3", "6", "1"});
  ComputerMenu(game);
  EXPECT_TRUE(Shows("The shortest path from sector 5 to sector 6 is:"));
  EXPECT_EQ(game.CurrentSector, 5);
}

// Three moments of loss are tried in turn: during a question inside a command, while the prompt
// waits for its key, and before the prompt is shown.
TEST_F(ComputerMenuTest, AShipDestroyedMeanwhileEndsTheCallAtTheNextPrompt) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_quarks(500); });
  // Marks the stored record as killed, leaving the running game's own state alone, so the code
  // under test has to find out by reading.
  const auto destroy = [&] { SetPlayer(kAlice, [](PlayerRecord& r) { r.set_killed_by(kCabal); }); };
  u.kit.Type({"?", "6", "3"});
  // Queued between two answers, so it runs once the keys before it are used up and before 100 is
  // read.
  u.kit.Meanwhile(destroy);  // while Alice types the number of quarks
  u.kit.Type("100");
  EXPECT_EQ(ComputerMenu(game), EntryPoint::LeaveGame);
  // One prompt took the ? and one took the 6. The loss is noticed before a third could appear.
  EXPECT_EQ(Count("Computer command? (? = HELP) "), 2);
  EXPECT_EQ(u.kit.unread(), 0u);
  // The quarks stay with the pilot, not with the lost ship.
  EXPECT_EQ(Alice().quarks(), 500);
  // The 100 quarks asked for would have made 120 fighters; the update was abandoned as a whole.
  EXPECT_EQ(Alice().fighters(), 20);

  // Lost while the prompt waits: the key leads out; lost before: no prompt.
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_killed_by(0); });
  // The killer is cleared first, so that this call gets as far as its prompt.
  ClearScreen();
  u.kit.Meanwhile(destroy);
  u.kit.Type("6");
  EXPECT_EQ(ComputerMenu(game), EntryPoint::LeaveGame);
  EXPECT_EQ(Count("Computer command? (? = HELP) "), 1);
  // The 6 was read, yet the list of power choices never came up: the check sits between the key
  // and the command.
  EXPECT_FALSE(Shows("1) Set Cloaking device power level."));

  // The ship is still destroyed from the step before, so the queued 1 is not needed to get out.
  ClearScreen();
  u.kit.Type("1");
  EXPECT_EQ(ComputerMenu(game), EntryPoint::LeaveGame);
  EXPECT_EQ(Count("Computer command? (? = HELP) "), 0);
}

// --- Port report ------------------------------------------------------------

class PortReportTest : public ComputerTest {
 protected:
  static constexpr int kBob = 3, kPort = 2, kPortSector = 10;
  // Static because the constructor passes its result to the base class, before this object's own
  // members exist.
  static UniverseShape TwoPorts() {
    UniverseShape shape;
    shape.ports = 2;
    return shape;
  }
  PortReportTest() : ComputerTest(TwoPorts()) {}
  // Wolf 359 in sector 10, last looked at three days ago: it buys ore and
  // sells equipment. Alice, far away in sector 5, carries 3 ore.
  void SetUp() override {
    EnterAs(5);
    SetPlayer(kAlice, [](PlayerRecord& r) { r.set_ore(3); });
    // Bob is kept well away from sector 10; the port tests need him just as an owner of fighters.
    u.AddPlayer(kBob, "Bob Jones", 40);
    data.UpdateSector(kPortSector, [](SectorRecord& r) { r.set_port(kPort); });
    data.UpdatePort(kPort, [&](PortRecord& r) {
      r.set_name("Wolf 359");
      r.set_port_class(2);
      // Minute 600 is 10:00, the time shown on the report, so exactly three days have passed and
      // the expected stock comes out in whole units.
      r.set_last_update_day(game.Today - 3);
      r.set_last_update_minute(600);
      r.set_amount(kOre, 50);
      r.set_productivity(kOre, 20);
      r.set_max_change(kOre, -30);
      r.set_amount(kEquipment, 10);
      r.set_productivity(kEquipment, 5);
      r.set_max_change(kEquipment, 20);
    });
  }
  // Sets both fields together, so that a case can also leave an owner behind on a sector without
  // fighters.
  void Guard(int fighters, int owner) {
    data.UpdateSector(kPortSector, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }
  void Report(std::initializer_list<std::string> answers) { Run(PortReport, answers); }
};

// Three days at 20 a day turn 50 ore into 110, and at 5 a day 10 equipment into 25. The same
// figures must be found on the screen and in the stored port.
TEST_F(PortReportTest, BringsTheStockUpToDateAndStoresItWithoutDocking) {
  Report({"10"});
  EXPECT_THAT(Lines(), ElementsAre("What sector number is the port in? 10", "", "",
                                   "Commerce report for <Wolf 359:> (12-22-2026) 10:00:00", "",
                                   " Items     Status   # units  in holds", " =====     ======   =======  ========",
                                   "Ore....... Buying     110        3", "Organics.. Selling      0        0",
                                   "Equipment. Selling     25        0"));
  const PortRecord port = data.ReadPort(kPort);
  EXPECT_EQ(port.amount(kOre), 110);
  EXPECT_EQ(port.amount(kEquipment), 25);
  EXPECT_EQ(port.last_update_day(), game.Today);
  EXPECT_EQ(port.last_update_minute(), 600);
  // A report from afar differs from docking in this: no turn is used and the ship stays where it
  // was.
  EXPECT_EQ(Alice().turns_left(), 30);
  EXPECT_EQ(Alice().sector(), 5);
}

// Alice and Bob share team 4, to show that being team mates does not open a guarded port.
TEST_F(PortReportTest, NothingIsToldOfAPortGuardedByAnyoneElse) {
  SetPlayer(kAlice, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(4);
  });
  SetPlayer(kBob, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(4);
  });
  // The third case has Bob as owner but no fighters, so the report is given. The fourth gives him
  // 5 and it is refused, team or not; a single Cabal fighter is enough as well.
  const struct {
    int fighters, owner;
    bool told;
  } cases[] = {{0, 0, true}, {5, kAlice, true}, {0, kBob, true}, {5, kBob, false}, {1, kCabal, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owner);
    Guard(c.fighters, c.owner);
    // Put back to 0 for each case, so that a 600 found afterwards can come from this case's report
    // alone.
    data.UpdatePort(kPort, [](PortRecord& r) { r.set_last_update_minute(0); });
    Report({"10"});
    EXPECT_EQ(Shows("I have no information about that port."), !c.told);
    EXPECT_EQ(Shows("Commerce report for <Wolf 359:> (12-22-2026) 10:00:00"), c.told);
    // A refused report leaves the port as it was.
    EXPECT_EQ(data.ReadPort(kPort).last_update_minute(), c.told ? 600 : 0);
  }
  // Sector 11 has no port, and the answer is the same one as for a guarded port, so the player
  // cannot tell the two apart.
  Report({"11"});
  EXPECT_THAT(Lines(), ElementsAre("What sector number is the port in? 11", "", "I have no information about that port."));
}

// Sol lies in sector 1 and has its own price list in place of the stock table.
TEST_F(PortReportTest, SolShowsTodaysPrices) {
  Report({"1"});
  EXPECT_TRUE(Shows("Commerce report for <Sol:> (12-22-2026) 10:00:00"));
  EXPECT_TRUE(Shows("  Turns        : [ 300 ] credits each."));
  EXPECT_TRUE(Shows("  Ground Troops: [  2  ] Quarks each."));
}

// 0 and 91 lie just outside the 90 sectors on either side. The empty answer ends the questions
// without a word about the port.
TEST_F(PortReportTest, AsksAgainOutsideTheUniverseAndLeavesOnEnter) {
  Report({"0", "91", ""});
  EXPECT_THAT(Lines(), ElementsAre("What sector number is the port in? 0", "Valid sector numbers are from 1 to 90.",
                                   "What sector number is the port in? 91", "Valid sector numbers are from 1 to 90.",
                                   "What sector number is the port in? "));
}

// --- Defence power ----------------------------------------------------------

struct Power {
  int quarks, cloaking, shields, fighters;
};
// Lets a whole state be compared in one check, so a change in a level that should have stayed put
// is caught too.
bool operator==(const Power& a, const Power& b) {
  return a.quarks == b.quarks && a.cloaking == b.cloaking && a.shields == b.shields && a.fighters == b.fighters;
}
// Gives a failed comparison readable numbers, in the order the test cases write them.
std::ostream& operator<<(std::ostream& out, const Power& p) {
  return out << "{" << p.quarks << ", " << p.cloaking << ", " << p.shields << ", " << p.fighters << "}";
}

// Calls the command directly, without the computer prompt around it, so each call is one round of
// choices.
class DefensePowerTest : public ComputerMenuTest {
 protected:
  void Set(const Power& p) {
    SetPlayer(kAlice, [&](PlayerRecord& r) {
      r.set_quarks(p.quarks);
      r.set_cloaking(p.cloaking);
      r.set_shields(p.shields);
      r.set_fighters(p.fighters);
    });
  }
  Power Now() {
    const PlayerRecord r = Alice();
    return {r.quarks(), r.cloaking(), r.shields(), r.fighters()};
  }
};

// The x matches no choice: the round ends with no message and no change.
TEST_F(DefensePowerTest, ShowsThePowerAndTheChoices) {
  Set({600, 450, 12, 20});
  u.kit.Type("x");
  DefensePower(game);
  EXPECT_THAT(Lines(), ElementsAre("", "Quarks: 600   Cloaking: 450   Shields: 12",
                                   "1) Set Cloaking device power level.", "2) Set shield power level.         ",
                                   "3) Convert quarks to Fighters      "));
  ExpectLooks({{"2) Set shield", kWhite, kUnderline}});
  EXPECT_EQ(Now(), (Power{600, 450, 12, 20}));
}

TEST_F(DefensePowerTest, EachChoiceKeepsToItsLimits) {
  struct Case {
    Power before;
    std::string key, answer, message;  // message "": none shown
    Power after;
  };
  // Limits are tried from both sides: with shields at 9990, 11 would make 10,001 and is refused,
  // while 10 lands exactly on 10,000. Likewise 67 fills the fighters from 32700 to 32767 and 68 is
  // refused. A negative number for fighters is turned down without a message, as its row has none.
  const Case cases[] = {
      {{600, 450, 0, 20}, "1", "60", "The most it can be is 500", {600, 450, 0, 20}},
      {{600, 450, 0, 20}, "1", "50", "", {550, 500, 0, 20}},
      {{600, 450, 0, 20}, "1", "-5", "Can't remove power from Cloaking device", {600, 450, 0, 20}},
      {{40, 0, 0, 20}, "1", "41", "You don't have that many Quarks", {40, 0, 0, 20}},
      {{600, 0, 9990, 20}, "2", "11", "The most it can be is 10,000", {600, 0, 9990, 20}},
      {{600, 0, 9990, 20}, "2", "10", "", {590, 0, 10000, 20}},
      {{600, 0, 0, 20}, "2", "-1", "Can't remove power from Shields", {600, 0, 0, 20}},
      {{600, 0, 0, 20}, "2", "601", "You don't have that many Quarks", {600, 0, 0, 20}},
      // Fighters are not held to the store's 9999, only to what the field holds.
      {{500, 0, 0, 9990}, "3", "100", "", {400, 0, 0, 10090}},
      {{500, 0, 0, 32700}, "3", "68", "The most it can be is 67", {500, 0, 0, 32700}},
      {{500, 0, 0, 32700}, "3", "67", "", {433, 0, 0, 32767}},
      {{500, 0, 0, 20}, "3", "-3", "", {500, 0, 0, 20}},
      {{500, 0, 0, 20}, "3", "", "", {500, 0, 0, 20}},
      // A fraction moves the same whole number out of the quarks and in.
      {{10, 0, 0, 20}, "1", "2.5", "", {7, 3, 0, 20}},
      {{10, 0, 0, 20}, "1", "0.4", "", {10, 0, 0, 20}},
  };
  const std::vector<std::string> refusals = {"The most it can be is", "Can't remove power", "You don't have that"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.answer);
    Set(c.before);
    ClearScreen();
    u.kit.Type({c.key, c.answer});
    DefensePower(game);
    EXPECT_EQ(Now(), c.after);
    const std::vector<std::string> lines = Lines();
    // Five lines come first: a blank, the levels and the three choices. The question with its
    // echoed answer is therefore at index 5, and what follows can be nothing but the refusal.
    const std::string question = lines.at(5);
    const std::vector<std::string> after(lines.begin() + 6, lines.end());
    if (c.message.empty()) {
      EXPECT_THAT(after, ElementsAre());
    } else {
      // The exact list also rules out a second message after the expected one.
      EXPECT_THAT(after, ElementsAre(c.message));
    }
    // The typed answer must end the question's line, which shows that it was taken by this
    // question.
    EXPECT_EQ(question.substr(question.size() - c.answer.size()), c.answer);
  }
}

TEST_F(DefensePowerTest, TheQuestionsNameWhatTheyFeed) {
  // All keys are queued before the three calls. Each call takes one choice and an empty answer, so
  // the questions are shown and no quarks move.
  for (const char* key : {"1", "2", "3"}) u.kit.Type({key, ""});
  for (int i = 0; i < 3; ++i) DefensePower(game);
  EXPECT_TRUE(Shows("Add how many Quarks to Cloaking device? "));
  EXPECT_TRUE(Shows("Add how many Quarks to Shields? "));
  EXPECT_TRUE(Shows("Convert how many Quarks to Fighters? "));
}

TEST_F(DefensePowerTest, QuarksSpentOnAnotherNodeMeanwhileAreCounted) {
  // Alice, playing on another node too, spends quarks there while she types here.
  const auto spent_elsewhere = [](int quarks) {
    // The amount is captured by value because the returned function runs later, when the queue of
    // answers reaches it.
    return [quarks] {
      // A second node with its own game writes to the same stored player, as a parallel session
      // would.
      Node other;
      other.game.Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_quarks(r.quarks() - quarks); });
    };
  };
  Set({100, 0, 0, 20});
  u.kit.Type("1");
  u.kit.Meanwhile(spent_elsewhere(30));
  u.kit.Type("50");
  DefensePower(game);
  // 100 less the 30 spent elsewhere leaves 70, and 50 more go to the cloaking device, leaving 20.
  // Working from the 100 shown on the screen would have left 50 and undone the other session's
  // spending.
  EXPECT_EQ(Now(), (Power{20, 50, 0, 20}));

  u.kit.Type("2");
  u.kit.Meanwhile(spent_elsewhere(15));
  u.kit.Type("10");
  DefensePower(game);
  // The screen offered 20 quarks, but 15 went meanwhile, so 10 is more than the 5 that remain and
  // the shields stay at 0.
  EXPECT_TRUE(Shows("You don't have that many Quarks"));
  EXPECT_EQ(Now(), (Power{5, 50, 0, 20}));
}

}  // namespace
}  // namespace dh::testing
