#include "DH500T/combat/combat.h"

#include "DH500T/combat/combat_fixture.h"
#include "DH2SUB/events.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/act_at_draw.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class GuardedSectorTest : public CombatTest {
 protected:
  void SetUp() override {
    u.AddPlayer(kBob, "Bob", 40);
    EnterAs(10, 9);
  }
  EventMessage Event(int n) { return EventFile(u.retry, u.clock).Read(n); }
  // Fighters destroyed of p's, as the events written for him tell.
  int Told(int p) {
    EventFile events(u.retry, u.clock);
    int told = 0;
    for (int n = 2; n <= events.Read(1).type; ++n) {
      const EventMessage e = events.Read(n);
      if (e.recipient == p && e.type == kFightersDestroyed) told += e.var_b;
    }
    return told;
  }
};

TEST_F(GuardedSectorTest, DestroyingEveryFighterFreesTheSectorAndTellsTheOwner) {
  Guard(10, 3, kBob);
  u.kit.Type({"A", "10"});
  u.random = ScriptedRandom{2, 1, 2, 2};  // destroy, lose, destroy, destroy

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::CommandLoop);

  EXPECT_THAT(LinesFrom("You have to destroy the fighters before you can enter this sector.", 5),
              ElementsAre("You have to destroy the fighters before you can enter this sector.", "",
                          "Fighters: 20 / 3", "", "Option? (A,D,I,Q,R,?):  "));
  EXPECT_THAT(LinesFrom("<Attack>", 9),
              ElementsAre("<Attack>", "How many fighters do you wish to use? 10", "", "You lost [ 1 ] fighters", "",
                          "You destroyed [ 3 ] enemy fighters.", "", "You destroyed all the fighters.", ""));
  ExpectLooks({{"You lost [", 2}});
  EXPECT_FALSE(Shows("You just recieved ( 0 ) credits for that."));
  EXPECT_EQ(Count("Sector: 10"), 2);  // on entering, and once free
  EXPECT_EQ(Alice().fighters(), 19);
  EXPECT_EQ(Alice().credits(), 200);
  EXPECT_EQ(Sector(10).fighters(), 0);
  EXPECT_EQ(Sector(10).fighter_owner(), 0);
  EXPECT_EQ(Event(2), (EventMessage{kBob, 1, kAlice, 3, 10}));
}

TEST_F(GuardedSectorTest, CabalFightersPayABountyAndStayWhenSomeAreLeft) {
  Guard(10, 5, -1);
  u.kit.Type({"A", "2", "Q", "Y"});
  u.random = ScriptedRandom{2, 1, 2, 1};  // the attack ends when both committed are lost

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::LeaveGame);

  ExpectLooks({{"You just recieved ( 50 ) credits for that.", 6}});
  EXPECT_TRUE(Shows("Fighters: 18 / 3"));
  EXPECT_FALSE(Shows("You destroyed all the fighters."));
  EXPECT_EQ(Alice().credits(), 250);
  EXPECT_EQ(Alice().fighters(), 18);
  EXPECT_EQ(Sector(10).fighters(), 3);
  EXPECT_EQ(Sector(10).fighter_owner(), -1);
}

// The second A is turned away before the number is asked for, so the Q after it is read by the
// menu and not as an answer.
TEST_F(GuardedSectorTest, CommittingEveryFighterCanLoseThemAll) {
  Guard(10, 30, kBob);
  u.kit.Type({"A", "20", "A", "Q", "Y"});
  for (int i = 0; i < 20; ++i) u.random.AddRoll(1);

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::LeaveGame);

  EXPECT_TRUE(Shows("You lost [ 20 ] fighters"));
  EXPECT_TRUE(Shows("Fighters: 0 / 30"));
  EXPECT_TRUE(Shows("You don't have any fighters!"));
  EXPECT_EQ(Alice().fighters(), 0);
  EXPECT_EQ(Sector(10).fighters(), 30);
  // The owner is told of an attack even when it destroyed nothing.
  EXPECT_EQ(Event(2), (EventMessage{kBob, 1, kAlice, 0, 10}));
}

// Unlike stationing, an attack needs at least 1, so a word or 0.9 does not pass. Only 21 is a
// valid number and fails against the 20 aboard, which explains the single message.
TEST_F(GuardedSectorTest, BadFighterCountsChangeNothing) {
  Guard(10, 5, -1);
  for (const char* answer : {"", "abc", "0", "-5", "0.9", "12345", "21"}) u.kit.Type({"A", answer});
  u.kit.Type({"Q", "Y"});

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::LeaveGame);

  EXPECT_EQ(Count("You don't have that many fighters."), 1);
  // Shown once on entering and again after each of the seven answers.
  EXPECT_EQ(Count("Fighters: 20 / 5"), 8);
  EXPECT_EQ(u.random.left(), 0u);
  EXPECT_EQ(Alice().fighters(), 20);
  EXPECT_EQ(Sector(10).fighters(), 5);
  EXPECT_EQ(Event(1), (EventMessage{1, 0, 0, 0, 0}));
}

// 2.5 commits 2 fighters, and the two rolls of 1 lose both, which ends the battle with no third
// draw.
TEST_F(GuardedSectorTest, AFractionalCountAttacksWithItsWholePart) {
  Guard(10, 5, kBob);
  u.kit.Type({"A", "2.5", "Q", "Y"});
  u.random = ScriptedRandom{1, 1};

  GuardedSectorMenu(game);

  EXPECT_TRUE(Shows("You lost [ 2 ] fighters"));
  EXPECT_EQ(Alice().fighters(), 18);
}

// Another node changes the garrison or the ship while the caller is asked
// how many fighters to send: the battle is fought and settled on the records
// as stored once he answers.
TEST_F(GuardedSectorTest, ChangesMadeWhileTheCallerChoosesAreKept) {
  // In the first case 10 are sent against the 2 still there, so two rolls finish it; a fight
  // against the 30 seen earlier would need more. In the second the 8 stored fighters survive, not
  // the 3. In the third 10 exceeds the 5 left aboard, so no dice are drawn.
  const struct {
    const char* what;
    int garrison_meanwhile, mine_meanwhile;
    const char* committed;
    std::vector<int> rolls;
    int mine_after, garrison_after;
    const char* shown;
  } cases[] = {
      {"another battle left 2 of the 30", 2, 20, "10", {2, 2}, 20, 0, "You destroyed all the fighters."},
      {"Bob added 5 to the 3", 8, 20, "2", {1, 1}, 18, 8, "Fighters: 18 / 8"},
      {"a strike left Alice 5 fighters", 30, 5, "10", {}, 5, 30, "You don't have that many fighters."},
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    // The garrison and its owner are set again for each case, since a won battle leaves the sector
    // with owner 0. It starts at 3 only where Bob's reinforcement brings it to 8.
    Guard(10, c.garrison_meanwhile == 8 ? 3 : 30, kBob);
    SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(20); });
    u.kit.Type("A");
    // Placed between the A and the count, so the change lands after the attack has been chosen and
    // before the number is read.
    u.kit.Meanwhile([&] {
      Node other;
      other.game.Data().UpdateSector(10, [&](SectorRecord& r) { r.set_fighters(c.garrison_meanwhile); });
      other.game.Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_fighters(c.mine_meanwhile); });
    });
    u.kit.Type(c.committed);
    // A freed sector ends the menu by itself; keys typed for it would be left over for the next
    // case.
    if (c.garrison_after > 0) u.kit.Type({"Q", "Y"});
    for (int roll : c.rolls) u.random.AddRoll(roll);

    GuardedSectorMenu(game);

    EXPECT_TRUE(Shows(c.shown)) << c.what;
    EXPECT_EQ(Alice().fighters(), c.mine_after) << c.what;
    EXPECT_EQ(Sector(10).fighters(), c.garrison_after) << c.what;
    EXPECT_EQ(Sector(10).fighter_owner(), c.garrison_after > 0 ? kBob : 0) << c.what;
    EXPECT_EQ(u.random.left(), 0u) << c.what;
  }
}

// The garrison is taken over on another node while the caller types how
// many fighters to send, or his ship is destroyed or moved by the sysop: no
// battle, nothing paid, nothing told, and Arrive shows the sector as it now
// stands (or ends the call).
TEST_F(GuardedSectorTest, AGarrisonGoneMeanwhileIsNotFought) {
  constexpr int kCarol = 4;
  const struct {
    const char* what;
    int fighters, owner, killed_by, alice_sector;
  } cases[] = {
      {"Carol's fighters stand there now", 7, kCarol, 0, 10},
      {"the sysop moved Alice", 5, kCabal, 0, 9},
      {"Bob destroyed Alice's ship", 5, kCabal, kBob, 10},
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    PutShip(game, kAlice, 10);
    Guard(10, 5, kCabal);
    u.kit.Type("A");
    u.kit.Meanwhile([&] {
      Node other;
      other.game.Data().UpdateSector(10, [&](SectorRecord& r) {
        r.set_fighters(c.fighters);
        r.set_fighter_owner(c.owner);
      });
      other.game.Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_killed_by(c.killed_by); });
      if (c.alice_sector != 10) PutShip(other.game, kAlice, c.alice_sector);
    });
    u.kit.Type("3");

    EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::Arrive) << c.what;

    EXPECT_THAT(Lines(), Not(Contains(HasSubstr("You lost ["))));
    EXPECT_EQ(Alice().fighters(), 20) << c.what;
    EXPECT_EQ(Alice().credits(), 200) << c.what;
    EXPECT_EQ(Sector(10).fighters(), c.fighters) << c.what;
    EXPECT_EQ(Sector(10).fighter_owner(), c.owner) << c.what;
  }
  EXPECT_EQ(Told(kCarol), 0);
  EXPECT_EQ(Event(2).type, 0);
}

// Another caller destroyed the whole garrison while Alice typed how many
// fighters to send: her battle has no exchange, is reported as one (the
// bounty line too for the Cabal's), tells the owner nothing and lets her in.
TEST_F(GuardedSectorTest, AGarrisonDestroyedMeanwhileIsABattleOfNoneAndLetsTheCallerIn) {
  for (const int owner : {kCabal, kBob}) {
    u.kit.pieces.clear();
    Guard(10, 5, owner);
    u.kit.Type("A");
    u.kit.Meanwhile([] {
      Node other;
      other.game.Data().UpdateSector(10, [](SectorRecord& r) {
        r.set_fighters(0);
        r.set_fighter_owner(0);
      });
    });
    u.kit.Type("3");

    EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::CommandLoop) << owner;

    std::vector<std::string> report = {"How many fighters do you wish to use? 3", "", "You lost [ 0 ] fighters", "",
                                       "You destroyed [ 0 ] enemy fighters.", ""};
    if (owner == kCabal) report.insert(report.end(), {"", "You just recieved ( 0 ) credits for that."});
    report.push_back("You destroyed all the fighters.");
    EXPECT_THAT(LinesAfter("<Attack>", report.size()), ::testing::ElementsAreArray(report)) << owner;
    EXPECT_EQ(Count("Sector: 10"), 2) << owner;  // on entering, and once free
    EXPECT_EQ(Alice().fighters(), 20) << owner;
    EXPECT_EQ(Alice().credits(), 200) << owner;
    EXPECT_EQ(Sector(10).fighters(), 0) << owner;
    EXPECT_EQ(u.random.left(), 0u) << owner;
  }
  EXPECT_EQ(Event(2).type, 0);
}

// Carol attacks the same garrison on another node at the moment Alice's
// battle draws. The two battles are fought one after the other, each on the
// garrison as stored: Alice's, under its locks, destroys the three; Carol's
// finds none left, a battle of no exchange, and enters. What they report,
// are paid and tell the owner adds up to the three there were.
TEST_F(GuardedSectorTest, TwoBattlesAtOnceFightTheGarrisonOnce) {
  constexpr int kCarol = 4;
  u.AddPlayer(kCarol, "Carol", 10);
  for (const int owner : {kCabal, kBob}) {
    u.kit.pieces.clear();
    Guard(10, 3, owner);
    for (const int p : {kAlice, kCarol}) {
      SetPlayer(p, [](PlayerRecord& r) {
        r.set_fighters(20);
        r.set_credits(200);
      });
    }
    EntryPoint carol_went = EntryPoint::Done;
    std::vector<std::string> carol_saw;
    ActAtDraw chance(1, [&](Node& n, const std::function<void()>& ready) {
      if (LockedElsewhere(data.map().Sector(10))) ready();
      n.game.PlayerRec = kCarol;
      n.game.PlayerName = "Carol";
      n.game.CurrentSector = 10;
      const SectorRecord here = n.game.Data().ReadSector(10);
      for (int i = 1; i <= kWarps; ++i) n.game.WarpList[i] = here.warp(i);
      n.kit.Type({"A", "10"});
      for (int i = 0; i < 3; ++i) n.random.AddRoll(2);
      carol_went = GuardedSectorMenu(n.game);
      carol_saw = n.kit.Lines();
    });
    for (int i = 0; i < 3; ++i) chance.AddRoll(2);
    SystemClock clock;
    const auto alice = GameLike(game, chance, clock);
    u.kit.Type({"A", "10"});

    EXPECT_EQ(GuardedSectorMenu(*alice), EntryPoint::CommandLoop) << owner;
    chance.Finish();

    EXPECT_TRUE(Shows("You destroyed [ 3 ] enemy fighters.")) << owner;
    EXPECT_EQ(carol_went, EntryPoint::CommandLoop) << owner;
    EXPECT_THAT(carol_saw, ::testing::IsSupersetOf({"You lost [ 0 ] fighters", "You destroyed [ 0 ] enemy fighters.",
                                                    "You destroyed all the fighters."}));
    EXPECT_EQ(Alice().credits(), owner == kCabal ? 200 + 3 * 25 : 200) << owner;
    EXPECT_EQ(Alice().fighters(), 20) << owner;
    EXPECT_EQ(data.ReadPlayer(kCarol).credits(), 200) << owner;
    EXPECT_EQ(data.ReadPlayer(kCarol).fighters(), 20) << owner;
    EXPECT_EQ(Sector(10).fighters(), 0) << owner;
    EXPECT_EQ(Sector(10).fighter_owner(), 0) << owner;
  }
  EXPECT_EQ(Told(kBob), 3);
}

// Rolls 6 and 7 lie on either side of the cut used when exactly one of two players is on a team,
// and which side wins a 7 depends on whose team it is. The remaining rows draw from two, where 1
// loses a fighter and 2 destroys one.
TEST_F(GuardedSectorTest, TeamsTurnTheOdds) {
  // One exchange each: a scripted roll outside the range drawn fails the test.
  // The Cabal is never on a team: a caller on a team fights it at even odds.
  const struct {
    int caller_on_team, owner, owner_on_team, roll, lost, destroyed;
  } cases[] = {
      {0, kBob, 1, 7, 1, 0}, {0, kBob, 1, 6, 0, 1},  // a team defends better
      {1, kBob, 0, 7, 0, 1}, {1, kBob, 0, 6, 1, 0},  // a team attacks better
      {1, kBob, 1, 1, 1, 0}, {0, kBob, 0, 2, 0, 1},  // even odds
      {1, -1, 0, 2, 0, 1},   {1, -1, 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SetPlayer(kAlice, [&](PlayerRecord& r) {
      r.set_on_team(c.caller_on_team);
      r.set_fighters(20);
    });
    SetPlayer(kBob, [&](PlayerRecord& r) { r.set_on_team(c.owner_on_team); });
    // One fighter against one, so a single roll settles the battle.
    Guard(10, 1, c.owner);
    u.kit.Type({"A", "1"});
    if (c.destroyed == 0) u.kit.Type({"Q", "Y"});  // else the sector is free
    u.random.AddRoll(c.roll);
    GuardedSectorMenu(game);
    const auto what = ::testing::Message() << c.caller_on_team << " " << c.owner << " " << c.owner_on_team << " "
                                           << c.roll;
    EXPECT_EQ(Alice().fighters(), 20 - c.lost) << what;
    EXPECT_EQ(Sector(10).fighters(), 1 - c.destroyed) << what;
  }
  // Each case must have drawn exactly its one roll.
  EXPECT_EQ(u.random.left(), 0u);
}

TEST_F(GuardedSectorTest, RetreatToTheSectorLeftCostsAFighterButNoTurn) {
  Guard(10, 5, kBob);
  u.kit.Type({"R"});

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::Arrive);

  EXPECT_THAT(LinesFrom("<Retreat>", 3), ElementsAre("<Retreat>", "", "You have [ 19 ] fighter(s) left."));
  ExpectLooks({{"<Retreat>", {}, 4}});
  EXPECT_EQ(Alice().sector(), 9);
  EXPECT_EQ(Alice().last_sector(), 10);
  EXPECT_EQ(Alice().fighters(), 19);
  EXPECT_EQ(Alice().turns_left(), 30);
  EXPECT_EQ(data.ReadPlayer(Sector(9).occupants()).occupant_player(), kAlice);
  EXPECT_EQ(Sector(10).occupants(), 0);
}

// Without a last sector the destination is drawn from the six warps, and an empty one is drawn
// again. The destination comes before the escape roll, so the order of the three numbers matters;
// a 2 as the last would destroy the ship.
TEST_F(GuardedSectorTest, RetreatWithoutFightersEscapesOnARollThroughARandomWarp) {
  EnterAs(10, 0);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(0); });
  Guard(10, 5, -1);
  u.kit.Type({"R"});
  u.random = ScriptedRandom{4, 2, 1};  // warp D is empty, warp B is sector 9, then the escape

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::Arrive);

  EXPECT_TRUE(Shows("You escaped!"));
  EXPECT_EQ(Alice().sector(), 9);
  EXPECT_EQ(Alice().killed_by(), 0);
}

// The retreat is made before the caller is told of it: a call that ends on
// that line leaves the ship in the sector it went to, not among the fighters.
TEST_F(GuardedSectorTest, ACallEndingAsTheRetreatIsToldLeavesTheShipWhereItWent) {
  const struct {
    int fighters;
    std::vector<int> rolls;
    const char* told;
  } cases[] = {
      {20, {}, "You have [ 19 ] fighter(s) left."},
      {0, {1}, "You escaped!"},
  };
  for (const auto& c : cases) {
    // The previous case left the ship in sector 9, and EnterAs does not move an existing player.
    // The ship has to be put back first, or the occupant checks below would start from the wrong
    // place.
    PutShip(game, kAlice, 10);
    EnterAs(10, 9);
    SetPlayer(kAlice, [&](PlayerRecord& r) { r.set_fighters(c.fighters); });
    Guard(10, 5, kBob);
    u.kit.hung_up = false;
    // The call breaks off at the line that reports the retreat, so whatever is stored by then is
    // all that remains of it.
    u.kit.hang_up_before = c.told;
    // The second case scripts only the escape roll, as sector 9 is already known as the
    // destination.
    u.kit.Type({"R"});
    for (int roll : c.rolls) u.random.AddRoll(roll);

    EXPECT_THROW(GuardedSectorMenu(game), CallEnded) << c.told;

    EXPECT_EQ(Alice().sector(), 9) << c.told;
    EXPECT_EQ(Alice().last_sector(), 10) << c.told;
    EXPECT_EQ(data.ReadPlayer(Sector(9).occupants()).occupant_player(), kAlice) << c.told;
    EXPECT_EQ(Sector(10).occupants(), 0) << c.told;
    EXPECT_EQ(u.random.left(), 0u) << c.told;
  }
}

TEST_F(GuardedSectorTest, AFailedRetreatDestroysTheShip) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(0); });
  Guard(10, 5, kBob);
  Guard(12, 7, kAlice);
  u.kit.Type({"R"});
  u.random = ScriptedRandom{2};

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::LeaveGame);

  EXPECT_THAT(LinesFrom("You didn't escape!", 4),
              ElementsAre("You didn't escape!", "Your ship has been destroyed!", "",
                          "You will start over tomorrow with a new ship."));
  ExpectLooks({{"You didn't escape!", 1}, {"You will start over tomorrow", 1}});
  EXPECT_EQ(Alice().killed_by(), kAlice);
  EXPECT_EQ(Alice().sector(), 0);
  EXPECT_EQ(Sector(10).occupants(), 0);
  EXPECT_EQ(Sector(12).fighters(), 0);
  EXPECT_EQ(Sector(12).fighter_owner(), 0);
  EXPECT_EQ(Sector(10).fighters(), 5);
  EXPECT_THAT(ReadTextLines(kSysopLogName), ::testing::Contains("  -  Alice killed Alice"));
}

// A last_sector that names no sector of the universe (a damaged record)
// counts as none: the retreat draws a warp out, and nothing is written
// before the destination is known to be a sector.
TEST_F(GuardedSectorTest, ARetreatToNoSectorDrawsAWarpInstead) {
  for (const int last : {9999, 91, -3}) {
    PutShip(game, kAlice, 10);
    EnterAs(10, last);
    SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(20); });
    Guard(10, 5, kBob);
    u.kit.Type({"R"});
    u.random.AddRoll(2);  // warp B, sector 9

    EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::Arrive) << last;

    EXPECT_EQ(Alice().sector(), 9) << last;
    EXPECT_EQ(Alice().last_sector(), 10) << last;
    EXPECT_EQ(Alice().fighters(), 19) << last;
    EXPECT_EQ(u.random.left(), 0u) << last;
  }
}

// The one warp leads back to sector 10 and there is no last sector. Drawing a destination here
// would never end, so the retreat must be refused before the draw, and also before a fighter is
// paid for it.
TEST_F(GuardedSectorTest, NoRetreatFromASectorWithoutAWayOut) {
  EnterAs(10, 0);
  // The retreat reads the warps from the session, so changing them here is enough; element 0 is
  // not used.
  game.WarpList = {0, 10, 0, 0, 0, 0, 0};
  Guard(10, 5, kBob);
  u.kit.Type({"R", "Q", "Y"});

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::LeaveGame);

  EXPECT_THAT(LinesFrom("<Retreat>", 2), ElementsAre("<Retreat>", "You can't get there from here."));
  EXPECT_EQ(Alice().fighters(), 20);
  EXPECT_EQ(Alice().sector(), 10);
}

TEST_F(GuardedSectorTest, MenuKeys) {
  Guard(10, 5, kBob);
  u.kit.Type({"", "?", "X", "Q", "", "N", "Q", "Y"});

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::LeaveGame);

  EXPECT_THAT(LinesFrom("? = <HELP>", 20),
              ElementsAre("? = <HELP>", "", "Option? (A,D,I,Q,R,?):  ", "Help", "", "", "A - <A>ttack", "",
                          "D - re<D>isplay sector", "", "I - <I>nformation about your ship", "",
                          "Q - <Q>uit the game", "", "R - <R>etreat", "", "Fighters: 20 / 5", "",
                          "Option? (A,D,I,Q,R,?):  ", ""));
  EXPECT_THAT(LinesFrom("Invalid command. (? = HELP)", 1), ElementsAre("Invalid command. (? = HELP)"));
  ExpectLooks({
      {"You have to destroy the fighters", 6, 0}, {"Option? (A,D,I,Q,R,?):  ", 2, 0}, {"? = <HELP>", 6, 0},
      {"Help", 7, 0}, {"A - <A>ttack", 2, 0}, {"Invalid command. (? = HELP)", 6, 0}, {"<Quit>", 7, 1},
      {"Are you sure (Y/N)?  [N]", 7, 5},
  });
  EXPECT_EQ(Count("<Quit>"), 3);
  EXPECT_EQ(Count("Fighters: 20 / 5"), 4);  // not again after Enter
  EXPECT_EQ(Alice().sector(), 10);
}

TEST_F(GuardedSectorTest, DisplayAndInfo) {
  Guard(10, 5, kBob);
  u.kit.Type({"D", "I", "Q", "Y"});

  GuardedSectorMenu(game);

  ExpectLooks({{"<Display>", {}, 4}, {"<Info>", {}, 4}});
  EXPECT_EQ(Count("Sector: 10"), 2);
  EXPECT_TRUE(Shows("Fighters: 20"));
  EXPECT_TRUE(Shows("Name: Alice"));
}

// Sector 85 has its own rules in the fight: two dice for the shields first, then exchanges in
// which a 1 destroys a fighter and a 2 loses one, the reverse of the even odds elsewhere.
class CabalBaseTest : public CombatTest {
 protected:
  void SetUp() override { EnterAs(85, 84); }
};

// The dice add up to 7, so all 12 committed are lost at once with no exchange drawn, and 20 - 12
// leaves 8.
TEST_F(CabalBaseTest, HyperbolicShieldsCostTheWholeAttack) {
  Guard(85, 3000, -1);
  u.kit.Type({"A", "12", "Q", "Y"});
  u.random = ScriptedRandom{3, 4};

  GuardedSectorMenu(game);

  EXPECT_TRUE(Shows("Hyperbolic Shields protect the Cabal Base"));
  EXPECT_TRUE(Shows("You lost [ 12 ] fighters"));
  EXPECT_TRUE(Shows("You destroyed [ 0 ] enemy fighters."));
  EXPECT_EQ(Alice().fighters(), 8);
  EXPECT_EQ(Sector(85).fighters(), 3000);
}

TEST_F(CabalBaseTest, DestroyingTheBaseConquersItAndMakesTheNews) {
  Guard(85, 2, -1);
  u.kit.Type({"A", "5"});
  u.random = ScriptedRandom{1, 1, 2, 1, 1};  // no shields; lose one, destroy two

  EXPECT_EQ(GuardedSectorMenu(game), EntryPoint::ConquerCabalBase);
  EXPECT_EQ(ConquerCabalBase(game), EntryPoint::Arrive);

  EXPECT_THAT(LinesFrom("You destroyed all the fighters.", 5),
              ElementsAre("You destroyed all the fighters.", "", "",
                          "Congratulations!  You've defeated the cabal and gained 100,000 points!",
                          "Unfortunately, victory is fleeting..."));
  ExpectLooks({{"Congratulations!  You've defeated", 7}, {"Unfortunately, victory is fleeting...", 7}});
  EXPECT_TRUE(Shows("You just recieved ( 50 ) credits for that."));
  EXPECT_EQ(Alice().credits(), 200 + 50 + 100000);
  EXPECT_EQ(Alice().fighters(), 19);
  EXPECT_EQ(Sector(85).fighters(), 3000);
  EXPECT_EQ(Sector(85).fighter_owner(), -1);
  EXPECT_THAT(ReadTextLines(kNewsFileName),
              ElementsAre("", "Congratulations go to Alice who invaded the Cabal empire on 12-22-2026 and "
                              "received 100,000 points!"));
}

// Two callers in the base destroy its last fighters at about the same time:
// the first conquest restocks it, and the second finds the Cabal back, is
// paid nothing and is among its fighters again.
TEST_F(CabalBaseTest, ABaseRestockedByAnotherCallersConquestIsNotPaidForAgain) {
  u.AddPlayer(kBob, "Bob", 85);
  Guard(85, 0, 0);
  {
    Node other;
    other.game.PlayerRec = kBob;
    other.game.PlayerName = "Bob";
    other.game.CurrentSector = 85;
    EXPECT_EQ(ConquerCabalBase(other.game), EntryPoint::Arrive);
  }

  EXPECT_EQ(ConquerCabalBase(game), EntryPoint::Arrive);

  EXPECT_FALSE(Shows("Congratulations!  You've defeated the cabal and gained 100,000 points!"));
  EXPECT_EQ(Alice().credits(), 200);
  EXPECT_EQ(data.ReadPlayer(kBob).credits(), 200 + 100000);
  EXPECT_EQ(Sector(85).fighters(), 3000);
  EXPECT_EQ(Sector(85).fighter_owner(), -1);
  // The news tells of Bob's conquest alone (dated by his node's clock).
  const std::vector<std::string> news = ReadTextLines(kNewsFileName);
  ASSERT_EQ(news.size(), 2u);
  EXPECT_THAT(news[1], ::testing::StartsWith("Congratulations go to Bob who invaded the Cabal empire on "));
}

}  // namespace
}  // namespace dh::testing
