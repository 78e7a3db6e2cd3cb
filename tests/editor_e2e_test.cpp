// The sysop editor in whole calls: the sysop at the local console edits
// records that the next calls see, and edits a caller's record while that
// caller plays on another node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "store/message_files.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kSam = 3;  // the sysop's own player, after Alice
// Alpha Centauri, port 2 in sector 3 beside Sol, sells organics at 17 on its
// first visit.
constexpr int kAlphaCentauri = 2;
// The sysop's log-on keys: the console shows the colour title screen, which
// waits for a key after the banner's.
constexpr const char* kSysopNewPlayer = "  n\n";
constexpr const char* kSysopKnown = "   ";
constexpr const char* kNextDay = "2026-03-06 09:00:00";

class EditorE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // A local console shows the colour title screen.
    PutFile(dir.path() / "DHANSI.DAT", "Drifthaul\r\n");
    Call alice;
    alice.keys = std::string(kNewPlayer) + "QY";
    ASSERT_EQ(dir.Play(alice).status, 0);
  }
  static Call Sysop(const std::string& keys) {
    Call call;
    call.options = {"--local"};
    call.caller = "Sam Sysop";
    call.keys = keys;
    return call;
  }
  // The number of ships whose cells the sector's list holds for player p.
  int Listed(int s, int p) {
    int found = 0;
    for (int cell = dir.Sector(s).occupants(), steps = 0; cell != 0 && steps < 100; ++steps) {
      const PlayerRecord c = dir.Player(cell);
      if (c.occupant_player() == p) ++found;
      cell = c.occupant_next();
    }
    return found;
  }

  GameDir dir;
};

TEST_F(EditorE2e, TheSysopEditsAPlayerASectorAndAPortAtTheConsole) {
  const Outcome run = dir.Play(Sysop(std::string(kSysopNewPlayer) + "EY" +
                                     "u\n2\nK\n777\nE\n9\n\n\n" +    // Alice: credits, then sector 9
                                     "S\n9\nH\n50\nAlice\n\n\n\n" +  // 50 of her fighters guard it
                                     "p\nAlpha\n\nC\n123\n\n\n" +     // Alpha Centauri wants 123 ore
                                     "T\n" + kSysopKnown + "QY"));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"<DH Editor>", "[ Running Drifthaul Editor... ]", "Drifthaul DATA Editor",
                              "Since you're in LOCAL mode, you don't need to enter a password.",
                              "DHEDIT Main functions (?=help)", "<User Editor>", "<A> Name:  (# 2)Alice Smith",
                              "<K> Credits:  200", "<Sector Editor>", "<H> Fighters in sector: 0",
                              "Alice Smith (Y/N)[Y]?", "<Port Editor>", "<C> Ore: 2000  (Price = 11)",
                              "Enter amount of ore? 123", "<Drifthaul>", "", "Returning to Drifthaul...",
                              "Drifthaul (v.ii)", "<Welcome Sam Sysop!>", "Command? (? = HELP)", "<Quit>"}))
      << run.out;
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.credits(), 777);
  EXPECT_EQ(alice.sector(), 9);
  EXPECT_EQ(Listed(9, kAlice), 1);
  EXPECT_EQ(Listed(1, kAlice), 0);
  EXPECT_EQ(Listed(1, kSam), 1);
  EXPECT_EQ(dir.Sector(9).fighters(), 50);
  EXPECT_EQ(dir.Sector(9).fighter_owner(), kAlice);
  EXPECT_EQ(PortRecord(dir.Record(dir.Settings().last_sector_record() + kAlphaCentauri)).amount(kOre), 123);

  // Alice's next call finds her where the sysop put her.
  Call next_call;
  next_call.keys = std::string(kKnownPlayer) + "IQY";
  const Outcome next = dir.Play(next_call);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(InOrder(next.Lines(), {"Sector: 9", "Fighters in sector: 50 (yours)", "<Info>", "Credits: 777"}))
      << next.out;
}

TEST_F(EditorE2e, ACallerWhoMovesAndTradesWhileTheSysopEditsHimLosesNothingAndNeitherDoesTheSysop) {
  ASSERT_EQ(dir.Play(Sysop(std::string(kSysopNewPlayer) + "QY")).status, 0);

  LiveCall sysop(dir, Sysop(""));
  ASSERT_TRUE(sysop.WaitFor("Press any key to continue...")) << sysop.out();
  sysop.Type(std::string(kSysopKnown) + "EY");
  ASSERT_TRUE(sysop.WaitFor("DHEDIT Main functions (?=help)")) << sysop.out();
  sysop.Type("U\n2\n");
  ASSERT_TRUE(sysop.WaitFor("[ENTER] - Edit another player/return to main menu")) << sysop.out();
  EXPECT_THAT(sysop.out(), HasSubstr("<K> Credits:  200"));

  // With Alice's record on the sysop's screen, Alice moves on her node...
  Call alice_call;
  alice_call.rolls = "1";  // the haggle's rounds
  LiveCall alice(dir, alice_call);
  ASSERT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.out();
  alice.Type(std::string(kKnownPlayer) + "M3\n");
  ASSERT_TRUE(alice.WaitFor("Ports: Alpha Centauri, class 2")) << alice.out();

  // ...the sysop gives her credits...
  sysop.Type("K\n5000\n?\n");
  ASSERT_TRUE(sysop.WaitFor("<K> Credits:  5000")) << sysop.out();
  EXPECT_THAT(sysop.out(), HasSubstr("<D> Turns left: 29"));

  // ...and she docks and buys 20 organics with the credits he gave.
  alice.Type("P\n340\n");
  ASSERT_TRUE(alice.WaitFor("Sold!")) << alice.out();
  alice.Type("QY");
  const Outcome played = alice.Finish();
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(InOrder(played.Lines(), {"You have [ 5000 ] credits and [ 20 ] empty cargo holds.",
                                       "How many holds of <organics> do you want to buy [20]?", "Sold!",
                                       "You have [ 4660 ] <credits> and [ 0 ] empty cargo holds.", "<Quit>"}))
      << played.out;

  sysop.Type("\n\nT\n" + std::string(kSysopKnown) + "QY");
  const Outcome edited = sysop.Finish();
  EXPECT_EQ(edited.status, 0);
  EXPECT_TRUE(InOrder(edited.Lines(), {"Returning to Drifthaul...", "<Welcome Sam Sysop!>", "<Quit>"})) << edited.out;

  const PlayerRecord a = dir.Player(kAlice);
  EXPECT_EQ(a.credits(), 5000 - 340);
  EXPECT_EQ(a.organics(), 20);
  EXPECT_EQ(a.turns_left(), 28);
  EXPECT_EQ(a.sector(), 3);
  EXPECT_EQ(Listed(3, kAlice), 1);
  EXPECT_EQ(Listed(1, kAlice), 0);
}

TEST_F(EditorE2e, ACallerTheSysopMovesIsShownTheNewSectorAtHisNextCommandAndFliesOnFromThere) {
  ASSERT_EQ(dir.Play(Sysop(std::string(kSysopNewPlayer) + "QY")).status, 0);
  LiveCall alice(dir, Call{});
  ASSERT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.out();
  alice.Type(kKnownPlayer);
  ASSERT_TRUE(alice.WaitFor("Command? (? = HELP)")) << alice.out();

  LiveCall sysop(dir, Sysop(""));
  ASSERT_TRUE(sysop.WaitFor("Press any key to continue...")) << sysop.out();
  sysop.Type(std::string(kSysopKnown) + "EY" + "U\n2\nE\n9\n?\n");
  ASSERT_TRUE(sysop.WaitFor("<E> Location: sector 9")) << sysop.out();

  // Alice, at Sol on her screen, asks to move: she is shown sector 9 first,
  // and moves on from there.
  const int onward = dir.Sector(9).warp(1);
  alice.Type("M");
  ASSERT_TRUE(alice.WaitFor("Sector: 9\r\n", 10)) << alice.out();
  alice.Type("M" + std::to_string(onward) + "\nQY");
  const Outcome played = alice.Finish();
  EXPECT_EQ(played.status, 0);
  const auto lines = played.Lines();
  const int shown = Find(lines, "Sector: 9");
  ASSERT_GE(shown, 0) << played.out;
  EXPECT_EQ(Find(lines, "<Move>"), Find(lines, "<Move>", shown)) << played.out;
  EXPECT_TRUE(InOrder(std::vector<std::string>(lines.begin() + shown, lines.end()),
                      {"Sector: 9", "<Move>", "Sector: " + std::to_string(onward), "<Quit>"}))
      << played.out;
  EXPECT_EQ(dir.Player(kAlice).sector(), onward);
  EXPECT_EQ(dir.Player(kAlice).last_sector(), 9);
  EXPECT_EQ(Listed(onward, kAlice), 1);

  sysop.Type("\n\nT\n" + std::string(kSysopKnown) + "QY");
  EXPECT_EQ(sysop.Finish().status, 0);
}

TEST_F(EditorE2e, ADeletionTheSysopConfirmsAfterThePlayerWasDeletedElsewhereSparesTheNewcomerInHisRecord) {
  ASSERT_EQ(dir.Play(Sysop(std::string(kSysopNewPlayer) + "QY")).status, 0);
  // Alice owns a planet and has been away long enough for the next daily
  // run to delete her.
  const int first_planet = dir.Settings().last_port_record() + 1;
  dir.ChangeRecord(first_planet, [](RawRecord& raw) {
    PlanetRecord planet(raw);
    planet.set_name("Eden");
    planet.set_owner(kAlice);
    planet.set_troops(5);
    raw = planet.raw;
  });
  dir.ChangeSector(9, [](SectorRecord& r) { r.set_planet(1); });
  const int away = dir.Settings().days_until_deletion() + 1;
  dir.ChangePlayer(kAlice, [&](PlayerRecord& r) { r.set_last_day_on(r.last_day_on() - away); });

  LiveCall sysop(dir, Sysop(""));
  ASSERT_TRUE(sysop.WaitFor("Press any key to continue...")) << sysop.out();
  sysop.Type(std::string(kSysopKnown) + "EY" + "U\n2\n!\n");
  ASSERT_TRUE(sysop.WaitFor("Delete Alice Smith (Y/N)  [N]? ")) << sysop.out();

  // Meanwhile the next day's first caller runs the daily maintenance, which
  // deletes Alice, and is given her record.
  Call carl;
  carl.now = kNextDay;
  carl.caller = "Carl Jones";
  carl.keys = std::string(kNewPlayer) + "QY";
  const Outcome newcomer = dir.Play(carl);
  ASSERT_EQ(newcomer.status, 0) << newcomer.err;
  ASSERT_EQ(dir.Player(kAlice).name(), "Carl Jones");
  EXPECT_EQ(PlanetRecord(dir.Record(first_planet)).owner(), 0);

  sysop.Type("y\n\n\nT\n" + std::string(kSysopKnown) + "QY");
  const Outcome edited = sysop.Finish();
  EXPECT_EQ(edited.status, 0);
  EXPECT_TRUE(InOrder(edited.Lines(), {"Delete Alice Smith (Y/N)  [N]? y",
                                       "Alice Smith is no longer in record 2: nothing was deleted.",
                                       "Returning to Drifthaul..."}))
      << edited.out;
  const PlayerRecord carls = dir.Player(kAlice);
  EXPECT_EQ(carls.name(), "Carl Jones");
  EXPECT_EQ(carls.sector(), 1);
  EXPECT_EQ(Listed(1, kAlice), 1);
  EXPECT_EQ(PlanetRecord(dir.Record(first_planet)).owner(), 0);
}

TEST_F(EditorE2e, TheSysopEditsTheCabalAPlanetTheSettingsAndTheMessagesAndPrintsTheReport) {
  ASSERT_EQ(dir.Play(Sysop(std::string(kSysopNewPlayer) + "QY")).status, 0);
  // A radio message from the sysop that Alice has not read yet, and a Cabal attack she is still to hear of.
  RetryState retry;
  SystemClock clock;
  RadioFile(retry, clock, false, (dir.path() / kRadioFileName).string())
      .Write(2, RadioMessage{1, kAlice, kSam, RadioText("Hello there")});
  RadioFile(retry, clock, false, (dir.path() / kRadioFileName).string()).Write(1, RadioMessage{2, 0, 0, RadioText("")});
  EventFile events(retry, clock, false, (dir.path() / kEventFileName).string());
  events.Write(2, EventMessage{kAlice, kFightersDestroyed, kCabal, 7, 100});
  events.Write(1, EventMessage{2, 2, 0, 0, 0});

  const Outcome run = dir.Play(Sysop(std::string(kSysopKnown) + "EY" +
                                     "C\n3\n120\n80\n130\n\n" +                  // group 3 to sector 120
                                     "L\n1\n!\nNew Eden\n9\nT\n25\nU\n3\n?\n\n\n" +  // a planet in sector 9, Sam's troops
                                     "U\n2\nE\n9\n\n\n" +                        // Alice to sector 9
                                     "G\nB\n45\nG\n-1\n?\n\n" +                 // 45 turns a day; no daily run tomorrow
                                     "M\n2\nY\n0\n\n\n\n\n" +                     // the radio message deleted
                                     "D\nC\n2\nD\n\n" +                           // the event deleted
                                     "R\ny\n" +                                   // the report, printed
                                     "T\n" + kSysopKnown + "QY"));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"<Cabal editor>", "  3     120      80  130  Wandering", "<Planet editor>",
                              "    <Deleted planet>", "Creating planet", "<A> Name: New Eden (# 1)",
                              "<U> Belong to: Sam Sysop", "<General info>", "<B> Turns per day: 45",
                              "<Radio Message Editor>", "Message #:  2    Message Active: Yes",
                              "Message From Sam Sysop:", "<Daily message editor>", "<Report>",
                              "Ranking players...", "Number of players: 2", " Sr  Cl  Ftrs Who",
                              " 120       80  -1 (Cabal)", "<Drifthaul>", "Returning to Drifthaul..."}))
      << run.out;

  EXPECT_EQ(dir.Sector(3).cabal_location(), 120);
  EXPECT_EQ(dir.Sector(3).cabal_goal(), 130);
  EXPECT_EQ(dir.Sector(120).fighters(), 80);
  EXPECT_EQ(dir.Sector(120).fighter_owner(), kCabal);
  const PlanetRecord planet(dir.Record(dir.Settings().last_port_record() + 1));
  EXPECT_EQ(planet.name(), "New Eden");
  EXPECT_EQ(planet.owner(), kSam);
  EXPECT_EQ(planet.troops(), 25);
  EXPECT_EQ(dir.Sector(9).planet(), 1);
  EXPECT_EQ(dir.Settings().turns_per_day(), 45);
  EXPECT_EQ(dir.Settings().last_maintenance_day(), dir.Player(kAlice).last_day_on() + 1);
  EXPECT_EQ(RadioFile(retry, clock, false, (dir.path() / kRadioFileName).string()).Read(2),
            (RadioMessage{0, kAlice, kSam, RadioText("Hello there")}));
  EXPECT_EQ(events.Read(2).type, 0);

  // The print file holds the report exactly as the screen showed it.
  const int first = Find(lines, "Ranking players...");
  const int menu = Find(lines, "DHEDIT Main functions (?=help)", first);
  ASSERT_GE(first, 0);
  ASSERT_GT(menu, first);
  const std::string printed = dir.File("DHPRINT.TXT");
  EXPECT_EQ(printed.substr(printed.size() - 2), "\r\n");
  EXPECT_EQ(ScreenLines(printed), std::vector<std::string>(lines.begin() + first, lines.begin() + menu - 1));

  // Alice's call the next day: 45 turns, no word of the deleted attack, and
  // the sysop's troops on the planet where he put her.
  Call next_day;
  next_day.now = kNextDay;
  next_day.keys = std::string(kKnownPlayer) + "L" + "QY";
  const Outcome next = dir.Play(next_day);
  ASSERT_EQ(next.status, 0) << next.err;
  const auto seen = next.Lines();
  EXPECT_TRUE(InOrder(seen, {"You have [ 45 ] turns today.", "Sector: 9", "Planet: New Eden",
                             "There are 25 ground troops defending this planet!", "Belong to: <Sam Sysop>",
                             "You have no troops to attack with. You are being kicked off the planet."}))
      << next.out;
  EXPECT_EQ(Find(seen, "<The Cabal> destroyed [ 7 ] fighters in sector [ 100 ]"), -1) << next.out;
  EXPECT_THAT(next.out, Not(HasSubstr("Hello there")));
}

}  // namespace
}  // namespace dh::e2e
