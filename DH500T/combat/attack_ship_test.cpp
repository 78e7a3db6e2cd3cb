#include "DH500T/combat/combat.h"

#include <algorithm>

#include "DH2SUB/ships.h"
#include "DH500T/combat/combat_fixture.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/act_at_draw.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Sets up the usual meeting in sector 10 and gives short access to Bob's record and the event
// file. Tests that run several cases must restore the ships themselves, since an attack changes
// the stored records.
class AttackShipTest : public CombatTest {
 protected:
  static constexpr int kCarol = 4;

  // Bob (and Carol, when asked for) in sector 10 before Alice, so that the
  // sector's list reads Alice, Carol, Bob.
  void Meet(bool with_carol = false) {
    u.AddPlayer(kBob, "Bob", 10);
    if (with_carol) u.AddPlayer(kCarol, "Carol", 10);
    EnterAs(10, 9);
  }
  PlayerRecord Bob() { return data.ReadPlayer(kBob); }
  EventMessage Event(int n) { return EventFile(u.retry, u.clock).Read(n); }
};

TEST_F(AttackShipTest, NobodyToAttackOrNothingToAttackWith) {
  EnterAs(10);
  EXPECT_EQ(AttackShip(game), EntryPoint::CommandLoop);
  EXPECT_THAT(Lines(), ElementsAre("<Attack>", "", "There are no <ships> here to attack."));
  ExpectLooks({{"<Attack>", {}, kUnderline}, {"There are no <ships>", kGreen}});

  u.kit.pieces.clear();
  u.AddPlayer(kBob, "Bob", 10);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(0); });
  EXPECT_EQ(AttackShip(game), EntryPoint::CommandLoop);
  EXPECT_THAT(Lines(), ElementsAre("<Attack>", "You don't have any fighters."));
  ExpectLooks({{"You don't have any fighters.", kMagenta}});
}

TEST_F(AttackShipTest, EveryOtherShipIsOfferedInListOrderNeverTheCaller) {
  Meet(true);
  u.kit.Type({"n", "No"});

  EXPECT_EQ(AttackShip(game), EntryPoint::CommandLoop);

  EXPECT_THAT(Lines(), ElementsAre("<Attack>", "", "Attack <Carol> (y/n) [N]? n", "", "Attack <Bob> (y/n) [N]? No",
                                   "There are no other ships in here"));
  ExpectLooks({{"Attack <Carol>", kGreen}});
  EXPECT_EQ(game.LastTarget, 0);
  EXPECT_EQ(u.kit.unread(), 0u);
}

TEST_F(AttackShipTest, ShieldsTakeTheFirstFightersThenFightersFightOneAgainstOne) {
  Meet();
  SetPlayer(kBob, [](PlayerRecord& r) {
    r.set_fighters(5);
    r.set_shields(10);
  });
  u.kit.Type({"y", "12"});
  u.random = ScriptedRandom{2, 1, 2, 1};  // after the ten shield points: destroy, lose, destroy, lose

  EXPECT_EQ(AttackShip(game), EntryPoint::CommandLoop);

  EXPECT_THAT(LinesFrom("How many fighters do you wish to use [0]? 12", 7),
              ElementsAre("How many fighters do you wish to use [0]? 12", "", "Shields protect the enemy ship", "",
                          "You lost [ 12 ] fighter(s), [ 8 ] remain.", "",
                          "You destroyed [ 2 ] enemy fighters, [ 3 ] remain."));
  ExpectLooks({{"Shields protect the enemy ship", kWhite}, {"You lost [", kGreen}, {"You destroyed [", kGreen}});
  EXPECT_EQ(u.random.left(), 0u);
  EXPECT_EQ(Alice().fighters(), 8);
  EXPECT_EQ(Bob().fighters(), 3);
  EXPECT_EQ(Bob().shields(), 0);
  EXPECT_EQ(Bob().killed_by(), 0);
  EXPECT_EQ(game.LastTarget, kBob);
  EXPECT_EQ(Event(2), (EventMessage{kBob, 1, kAlice, 2, 10}));
}

TEST_F(AttackShipTest, AShipWithoutFightersFallsAfterOneExchangeAndIsSalvaged) {
  Meet();
  SetPlayer(kBob, [](PlayerRecord& r) {
    r.set_fighters(0);
    r.set_shields(5);
    r.set_ore(4);
    r.set_organics(4);
    r.set_equipment(4);
  });
  Guard(11, 7, kBob);
  u.kit.Type({"y", "1"});
  // One shield point takes the only exchange. Six of Bob's 20 holds are
  // drawn: ore, empty, organics, equipment, empty, ore.
  u.random = ScriptedRandom{1, 19, 5, 8, 16, 2};

  EXPECT_EQ(AttackShip(game), EntryPoint::CommandLoop);

  EXPECT_THAT(LinesFrom("Shields protect the enemy ship", 9),
              ElementsAre("Shields protect the enemy ship", "", "You lost [ 1 ] fighter(s), [ 19 ] remain.",
                          "You destroyed all enemy fighters.", "You destroyed the ship and salvaged these cargo holds:",
                          "   2 empty", "   2 with ore", "   1 with organics", "   1 with equipment"));
  ExpectLooks({{"You destroyed all enemy fighters.", kBrown}});
  EXPECT_EQ(u.random.left(), 0u);
  const PlayerRecord alice = Alice();
  EXPECT_EQ(alice.fighters(), 19);
  EXPECT_EQ(alice.holds(), 26);
  EXPECT_EQ(alice.ore(), 2);
  EXPECT_EQ(alice.organics(), 1);
  EXPECT_EQ(alice.equipment(), 1);
  const PlayerRecord bob = Bob();
  EXPECT_EQ(bob.killed_by(), kAlice);
  EXPECT_EQ(bob.sector(), 0);
  EXPECT_EQ(bob.shields(), 4);
  EXPECT_EQ(bob.holds(), 20);  // his ship is rebuilt at his next log-on
  EXPECT_EQ(bob.ore(), 4);
  // Only Alice is left in the sector's list.
  const PlayerRecord head = data.ReadPlayer(Sector(10).occupants());
  EXPECT_EQ(head.occupant_player(), kAlice);
  EXPECT_EQ(head.occupant_next(), 0);
  EXPECT_EQ(Sector(11).fighters(), 0);
  EXPECT_EQ(Sector(11).fighter_owner(), 0);
  EXPECT_EQ(Event(1), (EventMessage{1, 0, 0, 0, 0}));  // no fighter of his was destroyed
  EXPECT_THAT(ReadTextLines(kSysopLogName), Contains("  -  Alice killed Bob"));
}

// Bob's ship dies carrying 4 holds of ore. At that draw another node is
// writing an event and then sells Bob's ore, which it can do only once the
// attack lets go of his record: the salvage is drawn from the wreck as it
// died, and the sale comes after it.
TEST_F(AttackShipTest, TheWreckIsSalvagedAsItDied) {
  Meet();
  SetPlayer(kBob, [](PlayerRecord& r) {
    r.set_fighters(0);
    r.set_holds(4);
    r.set_ore(4);
  });
  ActAtDraw chance(1, [](Node& n, const std::function<void()>& ready) {
    EventFile events(n.retry, n.clock);
    RecordFile::Guard writing(events.file(), kEventFileGuard);
    ready();
    n.game.Data().UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_ore(0); });
  });
  for (const int roll : {2, 1, 1}) chance.AddRoll(roll);  // Bob's none destroyed; two of his four holds
  SystemClock clock;
  const auto alice = GameLike(game, chance, clock);
  u.kit.Type({"y", "1"});

  EXPECT_EQ(AttackShip(*alice), EntryPoint::CommandLoop);
  chance.Finish();

  EXPECT_THAT(LinesFrom("You destroyed the ship and salvaged these cargo holds:", 2),
              ElementsAre("You destroyed the ship and salvaged these cargo holds:", "   2 with ore"));
  EXPECT_EQ(Alice().holds(), 22);
  EXPECT_EQ(Alice().ore(), 2);
  EXPECT_EQ(Bob().killed_by(), kAlice);
  EXPECT_EQ(Bob().ore(), 0);
  EXPECT_EQ(chance.left(), 0u);
}

TEST_F(AttackShipTest, SalvageFillsTheHoldsUpToFifty) {
  Meet();
  // In the first case 40 holds would yield 11, but Alice has room for 50 - 48 = 2. The top rolls,
  // 40 of 40 and 39 of 39, fall beyond the cargo and so draw empty holds. The other two cases draw
  // no roll: one has no room, and the other has no holds to draw from.
  const struct {
    int alice_holds, bob_holds;
    std::vector<int> draws;
    int holds_after;
    const char* shown;
  } cases[] = {
      {48, 40, {40, 39}, 50, "   2 empty"},
      {50, 20, {}, 50, "You destroyed the ship, but you can't salvage anything from it"},
      {20, 0, {}, 21, "   1 empty"},  // a ship without holds yields one empty hold
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    game.LastTarget = 0;
    SetPlayer(kAlice, [&](PlayerRecord& r) { r.set_holds(c.alice_holds); });
    // Undoes the kill of the case before. With killed_by still set the attack would be refused as
    // if Bob had gone, and PutShip brings him back to the sector.
    SetPlayer(kBob, [&](PlayerRecord& r) {
      r.set_holds(c.bob_holds);
      r.set_fighters(0);
      r.set_killed_by(0);
    });
    PutShip(game, kBob, 10);
    u.kit.Type({"y", "1"});
    // Bob's fighters stay at 0 although one more is counted as destroyed, because the result is
    // held at 0 or above.
    u.random.AddRoll(2);  // the one exchange destroys
    for (int d : c.draws) u.random.AddRoll(d);

    AttackShip(game);

    EXPECT_TRUE(Shows(c.shown)) << c.alice_holds << " " << c.bob_holds;
    EXPECT_EQ(Alice().holds(), c.holds_after) << c.alice_holds << " " << c.bob_holds;
    EXPECT_EQ(Bob().killed_by(), kAlice);
    EXPECT_EQ(u.random.left(), 0u);
  }
}

TEST_F(AttackShipTest, TheLastTargetIsOfferedFirstWhileHeIsInTheSector) {
  Meet(true);
  SetPlayer(kBob, [](PlayerRecord& r) { r.set_fighters(5); });
  SetPlayer(kCarol, [](PlayerRecord& r) { r.set_fighters(5); });
  game.LastTarget = kBob;
  u.kit.Type({"", "1"});  // Enter takes him
  u.random = ScriptedRandom{1};
  AttackShip(game);
  EXPECT_THAT(Lines(), ElementsAre("<Attack>", "", "Attack <Bob> (y/n) [Y]? ", "",
                                   "How many fighters do you wish to use [0]? 1", "", "",
                                   "You lost [ 1 ] fighter(s), [ 19 ] remain.", "",
                                   "You destroyed [ 0 ] enemy fighters, [ 5 ] remain."));
  ExpectLooks({{"Attack <Bob> (y/n) [Y]? ", kBrown}});

  // Refused, he is not offered again in the walk.
  u.kit.pieces.clear();
  u.kit.Type({"n", "y", "1"});
  u.random = ScriptedRandom{2, 1};
  AttackShip(game);
  EXPECT_THAT(Lines(), Contains("Attack <Carol> (y/n) [N]? y"));
  EXPECT_EQ(Count("Attack <Bob> (y/n) [Y]? n"), 1);
  EXPECT_THAT(Lines(), Not(Contains(HasSubstr("Attack <Bob> (y/n) [N]"))));
  EXPECT_EQ(game.LastTarget, kCarol);
  EXPECT_EQ(data.ReadPlayer(kCarol).fighters(), 4);

  // Gone from the sector, he is not asked about: the walk starts at once.
  u.kit.pieces.clear();
  PutShip(game, kCarol, 11);
  u.kit.Type({"y", "1"});
  u.random = ScriptedRandom{2, 1};
  AttackShip(game);
  EXPECT_THAT(LinesFrom("<Attack>", 3), ElementsAre("<Attack>", "", "Attack <Bob> (y/n) [N]? y"));
  EXPECT_EQ(Bob().fighters(), 4);
}

TEST_F(AttackShipTest, ATeamShipFightsALoneShipAtSevenToThree) {
  Meet();
  // One fighter committed fights until it is lost; a scripted roll outside
  // the range drawn fails the test.
  const struct {
    // Each script ends with its first losing roll, so Alice drops from 20 to 19 in each case. The
    // rolls 7 and 8 lie on both sides of the limit: against a team ship the lone attacker loses on
    // 8 and up, while a team attacker facing a lone ship loses on 7 and below.
    int alice_on_team, bob_on_team;
    std::vector<int> rolls;
    int destroyed;
  } cases[] = {
      {0, 1, {8}, 0}, {0, 1, {7, 6, 8}, 2},  // the lone attacker has the better odds
      {1, 0, {7}, 0}, {1, 0, {8, 10, 7}, 2},  // the team attacker the worse
      {1, 1, {1}, 0}, {1, 1, {2, 1}, 1},     {0, 0, {2, 2, 1}, 2},
  };
  for (const auto& c : cases) {
    // Forgets Bob as the last target, so that each case chooses him in the walk of the list.
    game.LastTarget = 0;
    SetPlayer(kAlice, [&](PlayerRecord& r) {
      r.set_on_team(c.alice_on_team);
      r.set_fighters(20);
    });
    SetPlayer(kBob, [&](PlayerRecord& r) {
      r.set_on_team(c.bob_on_team);
      r.set_fighters(5);
    });
    u.kit.Type({"y", "1"});
    for (int roll : c.rolls) u.random.AddRoll(roll);
    AttackShip(game);
    const auto what = ::testing::Message() << c.alice_on_team << c.bob_on_team << " " << c.rolls.front();
    EXPECT_EQ(Alice().fighters(), 19) << what;
    EXPECT_EQ(Bob().fighters(), 5 - c.destroyed) << what;
  }
  EXPECT_EQ(u.random.left(), 0u);
}

TEST_F(AttackShipTest, CountsThatAreNoNumberOfFightersChangeNothing) {
  Meet();
  // These are turned down while the count is read, before either record is touched: a count must
  // be whole, at least 1 and at most four characters long.
  for (const char* count : {"", "0", "-3", "0.5", "abc", "12345"}) {
    u.kit.pieces.clear();
    u.kit.Type({"y", count});
    EXPECT_EQ(AttackShip(game), EntryPoint::CommandLoop);
    EXPECT_EQ(Lines().back(), std::string("How many fighters do you wish to use [0]? ") + count) << count;
    // The target is remembered before the count is asked for, so it stays set even when the attack
    // is called off.
    EXPECT_EQ(game.LastTarget, kBob);
    game.LastTarget = 0;
  }
  u.kit.pieces.clear();
  // 21 is accepted as a number and refused later, when it is compared with the 20 fighters in
  // Alice's stored record.
  u.kit.Type({"y", "21"});
  AttackShip(game);
  EXPECT_EQ(Lines().back(), "You don't have that many fighters.");
  EXPECT_EQ(Alice().fighters(), 20);
  EXPECT_EQ(Bob().fighters(), 20);
  EXPECT_EQ(Event(1), (EventMessage{1, 0, 0, 0, 0}));
}

// Bob or Alice change on another node while Alice types the count: the
// attack is fought and settled on both records as stored then.
TEST_F(AttackShipTest, ChangesMadeWhileTheCallerChoosesAreKept) {
  Meet();
  // When Bob buys fighters, the rolls 2, 2, 1, 1 show which count was used: against his earlier 2
  // fighters the first two rolls would have killed him, but against 10 the fight goes on until
  // both committed fighters are lost, leaving 18 and 8.
  const struct {
    const char* what;
    std::function<void(Game&)> meanwhile;
    const char* committed;
    std::vector<int> rolls;
    const char* shown;
    int alice_after, bob_after;
  } cases[] = {
      {"Bob moved on", [](Game& g) { PutShip(g, kBob, 11); }, "5", {}, "There are no other ships in here", 20, 2},
      {"the Cabal killed Bob", [](Game& g) { KillPlayer(g, 1, kBob, kCabal); }, "5", {},
       "There are no other ships in here", 20, 2},
      {"Bob bought fighters", [](Game& g) { g.Data().UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_fighters(10); }); },
       "2", {2, 2, 1, 1}, "You destroyed [ 2 ] enemy fighters, [ 8 ] remain.", 18, 8},
      {"Alice lost fighters",
       [](Game& g) { g.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(3); }); }, "5", {},
       "You don't have that many fighters.", 3, 2},
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    game.LastTarget = 0;
    // Restores both ships, since the case before may have moved Bob, killed him or changed the
    // fighters.
    SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(20); });
    SetPlayer(kBob, [](PlayerRecord& r) {
      r.set_fighters(2);
      r.set_killed_by(0);
    });
    PutShip(game, kBob, 10);
    u.kit.Type("y");
    // Queued between the answer and the count, so the change falls after Bob is chosen and before
    // the records are updated.
    u.kit.Meanwhile([&] {
      Node other;
      c.meanwhile(other.game);
    });
    u.kit.Type(c.committed);
    for (int roll : c.rolls) u.random.AddRoll(roll);

    AttackShip(game);

    EXPECT_EQ(Lines().back(), c.shown) << c.what;
    EXPECT_EQ(Alice().fighters(), c.alice_after) << c.what;
    EXPECT_EQ(Bob().fighters(), c.bob_after) << c.what;
    EXPECT_EQ(u.random.left(), 0u) << c.what;
  }
  EXPECT_EQ(Bob().killed_by(), 0);
  EXPECT_EQ(Event(2), (EventMessage{kBob, 1, kAlice, 2, 10}));  // the one battle fought
  // The refused attacks wrote no event, so nothing follows the one in record 2.
  EXPECT_EQ(Event(3).type, 0);
}

// Alice's own ship is destroyed, or moved by the sysop, on another node
// while she types the count: she fights nothing, and goes to Arrive, which
// ends her call or shows her where she now stands.
TEST_F(AttackShipTest, AnAttackerLostOrMovedMeanwhileFightsNothing) {
  Meet();
  const struct {
    const char* what;
    std::function<void(Game&)> meanwhile;
    int alice_sector;
  } cases[] = {
      {"the Cabal killed Alice", [](Game& g) { KillPlayer(g, 1, kAlice, kCabal); }, 0},
      {"the sysop moved Alice", [](Game& g) { PutShip(g, kAlice, 11); }, 11},
  };
  for (const auto& c : cases) {
    SetPlayer(kAlice, [](PlayerRecord& r) {
      r.set_fighters(20);
      r.set_killed_by(0);
    });
    PutShip(game, kAlice, 10);
    SetPlayer(kBob, [](PlayerRecord& r) { r.set_fighters(2); });
    PutShip(game, kBob, 10);
    u.kit.Type("y");
    u.kit.Meanwhile([&] {
      Node other;
      c.meanwhile(other.game);
    });
    u.kit.Type("5");

    EXPECT_EQ(AttackShip(game), EntryPoint::Arrive) << c.what;
    EXPECT_EQ(Alice().fighters(), 20) << c.what;
    EXPECT_EQ(Bob().fighters(), 2) << c.what;
    EXPECT_EQ(Bob().killed_by(), 0) << c.what;
    EXPECT_EQ(Event(2).type, 0) << c.what;
    EXPECT_EQ(Alice().sector(), c.alice_sector) << c.what;
  }
}

}  // namespace
}  // namespace dh::testing

namespace dh::testing {
namespace {

// Two attackers on two nodes strike the same defenceless ship at once: it
// dies once, with one killer, one log line and one salvage.
TEST_F(AttackShipTest, TwoAttackersAtOnceKillAShipOnce) {
  Meet(true);
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    // Both start each round with 20 holds, so the sum checked below does not depend on who won the
    // round before.
    for (const int p : {kAlice, kCarol}) SetPlayer(p, [](PlayerRecord& r) { r.set_holds(20); });
    SetPlayer(kBob, [](PlayerRecord& r) { r.set_fighters(0); });
    const int attackers[] = {kAlice, kCarol};
    RunNodesAtOnce(2, [&](int i) {
      Node n;
      n.game.PlayerRec = attackers[i];
      n.game.PlayerName = n.game.Data().ReadPlayer(attackers[i]).name();
      n.game.CurrentSector = 10;
      n.kit.Type({"n", "y", "1"});  // the other attacker first in the list, then Bob
      // The first roll is a 2, which destroys; the other six are 1s for the six holds drawn from
      // Bob's 20. The attacker who comes too late fights no exchange and uses none of them.
      for (int roll = 0; roll < 7; ++roll) n.random.AddRoll(1 + (roll == 0));
      AttackShip(n.game);
      return 0;
    });
    // Whichever node updates the two records first sets killed_by, and the other then finds Bob
    // dead and is refused.
    ASSERT_NE(Bob().killed_by(), 0) << round;
    EXPECT_EQ(Alice().holds() + data.ReadPlayer(kCarol).holds(), 40 + 6) << round;  // one salvage of six holds
    const auto log = ReadTextLines(kSysopLogName);
    const int kills = static_cast<int>(std::count_if(log.begin(), log.end(),
                                           [](const std::string& l) { return l.ends_with(" killed Bob"); }));
    // The log keeps the lines of earlier rounds, so one kill a round makes round + 1.
    ASSERT_EQ(kills, round + 1) << round;
    // Bob back in space for the next round, the list again Alice, Carol, Bob.
    SetPlayer(kBob, [](PlayerRecord& r) {
      r.set_killed_by(0);
      r.set_sector(10);
    });
    // The attackers leave the list first because a ship placed later stands ahead of those already
    // there: placing Bob, Carol and Alice in that order gives Alice, Carol, Bob, which the typed
    // answers rely on.
    for (const int p : {kAlice, kCarol}) RemoveShip(game, p);
    for (const int p : {kBob, kCarol, kAlice}) ASSERT_FALSE(PlaceShip(game, p));
  }
}

}  // namespace
}  // namespace dh::testing
