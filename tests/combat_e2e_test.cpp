// Whole calls of the game program in guarded sectors and at the Cabal base,
// and stationing fighters, on a universe made by DHINT500. The first call of
// the day runs the maintenance (the Cabal moves), so every test arranges its
// sectors after that call; later calls the same day roll nothing but the
// battle's and retreat's chances, which DRIFTHAUL_ROLLS gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/message_files.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Sol's neighbour 2 leads to sector 8, the first outside the Union.
constexpr const char* kToSector8 = "M2\nM8\n";

// Matches whole lines exactly, so a count covers repeats of one full line and not lines that
// merely contain the text. InOrder checks sequence; this adds how often a line was printed.
int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The number a line beginning with `start` reports after it, 0 when no line
// does; a second such line fails the test.
int Reported(const std::vector<std::string>& lines, const std::string& start) {
  int found = 0, n = 0;
  for (const std::string& line : lines) {
    if (!line.starts_with(start)) continue;
    ++found;
    n = std::stoi(line.substr(start.size()));
  }
  EXPECT_LE(found, 1) << start;
  return n;
}

// Plays scripted calls against one game directory and checks both the printed lines and the
// records left on disk. A test first lets MakePlayer run the day's maintenance, then sets guards,
// ships or fleets directly in the records, then plays further calls. State passes from call to
// call through the directory's files, so a later call sees what an earlier one stored. Arranging
// sectors before the first call would let the Cabal's moves upset them.
class CombatE2e : public ::testing::Test {
 protected:
  GameDir dir;

  // The member's name hides the struct of the same name inside the class, hence the e2e:: in front
  // of the type. The defaults fit the commonest call here: Alice, with no chances to draw.
  Outcome Call(const std::string& keys, const std::string& rolls = "", const std::string& caller = "Alice Smith") {
    e2e::Call call;
    call.keys = keys;
    call.caller = caller;
    call.rolls = rolls;
    return dir.Play(call);
  }
  // The first call of the day: the maintenance runs, the player is made in
  // Sol and quits.
  void MakePlayer(const std::string& caller) {
    const Outcome run = Call(std::string(kNewPlayer) + "QY", "", caller);
    // A fatal assertion returns from the function it stands in, which is why this helper and
    // PutAliceIn return void.
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // Sets count and owner together, since the two describe one garrison. The owner is a player's
  // record number, -1 for the Cabal, or 0 with 0 fighters for an unguarded sector.
  void Guard(int s, int fighters, int owner) {
    dir.ChangeSector(s, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }
  // Sectors 2 and 8 free of the Cabal, whatever its night's moves.
  void ClearTheWay() {
    // Both sectors of kToSector8 are cleared, because fighters in sector 2 would stop her before
    // sector 8. A test that wants a garrison in sector 8 must place it after this call, which
    // would otherwise wipe it.
    Guard(2, 0, 0);
    Guard(8, 0, 0);
  }
  void SetAlice(const std::function<void(PlayerRecord&)>& change) { dir.ChangePlayer(kAlice, change); }
  // A sector with a warp to the Cabal base and one back from it.
  int NextToTheBase() {
    // Goes through the base's six warps in slot order and returns the first neighbour that has 85
    // among its own six. Warps can be one-way, so the way back has to be looked up in the
    // neighbour's record.
    const SectorRecord base = dir.Sector(85);
    for (int i = 1; i <= 6; ++i) {
      const int s = base.warp(i);
      // A warp of 0 is an unused slot and names no sector to read.
      if (s == 0) continue;
      const SectorRecord next = dir.Sector(s);
      for (int j = 1; j <= 6; ++j) {
        if (next.warp(j) == 85) return s;
      }
    }
    // A function that returns a value cannot use a fatal assertion, so the failure is recorded
    // here and 85 is returned merely to have a value.
    ADD_FAILURE() << "no two-way warp at sector 85";
    return 85;
  }
  // Moves Alice, alone in Sol, to sector s as if she had come from last.
  void PutAliceIn(int s, int last) {
    // A sector's occupants field heads a list of ships chained through occupant_next. These checks
    // make sure that Alice is the whole list in Sol and that the target's list is empty. Then
    // plain writes of 0 and her number are enough; with another ship in either sector they would
    // cut it out of its list.
    ASSERT_EQ(dir.Sector(1).occupants(), kAlice);
    ASSERT_EQ(dir.Player(kAlice).occupant_next(), 0);
    ASSERT_EQ(dir.Sector(s).occupants(), 0);
    // Three records have to agree on where she is: the old sector's list, the new sector's list
    // and her own sector field.
    dir.ChangeSector(1, [](SectorRecord& r) { r.set_occupants(0); });
    dir.ChangeSector(s, [](SectorRecord& r) { r.set_occupants(kAlice); });
    SetAlice([&](PlayerRecord& r) {
      r.set_sector(s);
      r.set_last_sector(last);
    });
  }
};

TEST_F(CombatE2e, DestroyingEveryFighterOfAPlayerFreesTheSectorAndTellsHim) {
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  ClearTheWay();
  // Comes after ClearTheWay, which sets sector 8 to no fighters.
  Guard(8, 3, kBob);
  // Ten against three: destroy, lose, destroy, destroy.
  const Outcome run = Call(std::string(kKnownPlayer) + kToSector8 + "A10\nQY", "2,1,2,2");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  // In this battle a roll of 2 destroys an enemy and a 1 loses one of her own. The rolls 2,1,2,2
  // therefore bring down all three at the cost of one, and the battle ends with nine of the ten
  // committed still alive.
  EXPECT_TRUE(InOrder(lines, {"To which sector? 8", "Sector: 8", "Fighters in sector:",
                              " 3 (belong to Bob Jones)", "You have [ 28 ] turns left.",
                              "You have to destroy the fighters before you can enter this sector.",
                              "Fighters: 20 / 3", "Option? (A,D,I,Q,R,?):", "<Attack>",
                              "How many fighters do you wish to use? 10", "You lost [ 1 ] fighters",
                              "You destroyed [ 3 ] enemy fighters.", "You destroyed all the fighters.", "Sector: 8",
                              "Warps lead to: 19, 2, 7", "Command? (? = HELP)", "<Quit>",
                              "Ranking top 10 players..."}))
      << run.out;
  // The bounty is for Cabal fighters; a player's fighters bring nothing, so her credits stay at
  // 200 below.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("You just recieved"))));
  // The sector is shown once on arrival among the fighters and once more when it has been won.
  EXPECT_EQ(Count(lines, "Sector: 8"), 2);
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.sector(), 8);
  EXPECT_EQ(alice.fighters(), 19);
  EXPECT_EQ(alice.credits(), 200);
  // 30 turns less the two moves; the attack itself takes none.
  EXPECT_EQ(alice.turns_left(), 28);
  EXPECT_EQ(dir.Sector(8).fighters(), 0);
  // The owner is cleared along with the last fighter, so no empty garrison stays in Bob's name.
  EXPECT_EQ(dir.Sector(8).fighter_owner(), 0);

  // Bob was away during the battle, so he learns of it from the events waiting at his next call.
  const Outcome bob = Call(std::string(kKnownPlayer) + "QY", "", "Bob Jones");
  ASSERT_EQ(bob.status, 0) << bob.err;
  EXPECT_TRUE(InOrder(bob.Lines(), {"The following happened to your fleet since your last time on:",
                                    "<Alice Smith> destroyed [ 3 ] of your fighters in sector [ 8 ]"}))
      << bob.out;
}

TEST_F(CombatE2e, CabalFightersPayABountyAndWaitForTheNextCallUnlessOneRetreats) {
  MakePlayer("Alice Smith");
  ClearTheWay();
  Guard(8, 5, -1);
  // Two against five: destroy, destroy, lose, lose. Then quit, answered
  // with Enter (asked again) and no, then quit again with yes.
  const Outcome run = Call(std::string(kKnownPlayer) + kToSector8 + "A2\nQ\rNQY", "2,2,1,1");
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = run.Lines();
  // The battle stops when both committed fighters are lost, after two of the five have fallen: 20
  // - 2 = 18 against 5 - 2 = 3.
  EXPECT_TRUE(InOrder(lines, {"Fighters in sector: 5 (Cabal)", "Fighters: 20 / 5", "<Attack>",
                              "How many fighters do you wish to use? 2", "You lost [ 2 ] fighters",
                              "You destroyed [ 2 ] enemy fighters.", "You just recieved ( 50 ) credits for that.",
                              "Fighters: 18 / 3", "<Quit>", "Are you sure (Y/N)?  [N]", "<Quit>",
                              "Are you sure (Y/N)?  [N]", "Fighters: 18 / 3", "<Quit>", "Are you sure (Y/N)?  [N]",
                              "Ranking top 10 players..."}))
      << run.out;
  // Two Q keys give three headings, because Enter is not taken as an answer and the question is
  // put again under a new heading.
  EXPECT_EQ(Count(lines, "<Quit>"), 3);
  EXPECT_THAT(lines, Not(Contains("Invalid command. (? = HELP)")));
  EXPECT_THAT(lines, Not(Contains("You destroyed all the fighters.")));
  PlayerRecord alice = dir.Player(kAlice);
  // She is recorded in sector 8 although its fighters still stand, which is what makes the next
  // call begin with the fight.
  EXPECT_EQ(alice.sector(), 8);
  EXPECT_EQ(alice.fighters(), 18);
  // 200 to begin with and 50 for the two Cabal fighters destroyed. The bounty is paid although the
  // sector was not won.
  EXPECT_EQ(alice.credits(), 250);
  EXPECT_EQ(dir.Sector(8).fighters(), 3);
  EXPECT_EQ(dir.Sector(8).fighter_owner(), -1);

  // The next call begins among the same fighters; a retreat leads back to
  // sector 2 for one fighter and no turn.
  const Outcome next = Call(std::string(kKnownPlayer) + "RQY");
  ASSERT_EQ(next.status, 0) << next.err;
  lines = next.Lines();
  // This call is given no rolls: a fleet that has fighters pays one of them to retreat, 18 - 1 =
  // 17, whereas the empty fleet of the next test depends on chance.
  EXPECT_TRUE(InOrder(lines, {"Checking for Radio Messages sent to you.", "Sector: 8",
                              "You have to destroy the fighters before you can enter this sector.",
                              "Fighters: 18 / 3", "<Retreat>", "You have [ 17 ] fighter(s) left.", "Sector: 2",
                              "You have [ 28 ] turns left.", "Command? (? = HELP)", "<Quit>"}))
      << next.out;
  alice = dir.Player(kAlice);
  EXPECT_EQ(alice.sector(), 2);
  // The retreat is recorded like a move, with sector 8 as the one she came from, but the turns
  // stay at 28.
  EXPECT_EQ(alice.last_sector(), 8);
  EXPECT_EQ(alice.fighters(), 17);
  EXPECT_EQ(alice.turns_left(), 28);
  // Her ship must leave one sector's list and enter the other's, or sector 8 would go on showing
  // her.
  EXPECT_EQ(dir.Sector(2).occupants(), kAlice);
  EXPECT_EQ(dir.Sector(8).occupants(), 0);
  EXPECT_EQ(dir.Sector(8).fighters(), 3);
}

TEST_F(CombatE2e, RetreatWithoutFightersEscapesOnceAndThenLosesTheShip) {
  MakePlayer("Alice Smith");
  ClearTheWay();
  // Placed after ClearTheWay, which would empty sector 8 again.
  Guard(8, 5, -1);
  Guard(9, 7, kAlice);  // her own garrison elsewhere vanishes with her ship
  SetAlice([](PlayerRecord& r) { r.set_fighters(0); });
  // The first retreat escapes to sector 2; back in sector 8 the second fails.
  const Outcome run = Call(std::string(kKnownPlayer) + kToSector8 + "AR" + "M8\nR", "1,2");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  // With no fighters the attack is refused before a number is asked, so the R that follows A in
  // the keys is read as the next command. Of the rolls, 1 lets her escape and 2 does not.
  EXPECT_TRUE(InOrder(lines, {"Fighters: 0 / 5", "<Attack>", "You don't have any fighters!", "Fighters: 0 / 5",
                              "<Retreat>", "You escaped!", "Sector: 2", "You have [ 28 ] turns left.",
                              "To which sector? 8", "Fighters: 0 / 5", "<Retreat>", "You didn't escape!",
                              "Your ship has been destroyed!", "", "You will start over tomorrow with a new ship.",
                              "Ranking top 10 players..."}))
      << run.out;
  // That line belongs to a retreat paid for with a fighter, and she has none to pay with.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("fighter(s) left."))));
  const PlayerRecord alice = dir.Player(kAlice);
  // A ship lost in a failed retreat is booked as killed by its own player, not by the Cabal. The
  // news line and the refusal in the next call both follow from this.
  EXPECT_EQ(alice.killed_by(), kAlice);
  EXPECT_EQ(alice.sector(), 0);
  // Three moves were made, to 2, to 8 and to 8 again, so 30 - 3 = 27; neither retreat took a turn.
  EXPECT_EQ(alice.turns_left(), 27);
  EXPECT_EQ(dir.Sector(8).occupants(), 0);
  EXPECT_EQ(dir.Sector(8).fighters(), 5);
  EXPECT_EQ(dir.Sector(9).fighters(), 0);
  EXPECT_EQ(dir.Sector(9).fighter_owner(), 0);
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("  -  Alice Smith killed Alice Smith\r\n"));

  // No command keys follow, because the call ends by itself before a command prompt is reached.
  const Outcome again = Call(kKnownPlayer);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.Lines(), Contains("You killed yourself today. You will be allowed to play tomorrow."))
      << again.out;
}

TEST_F(CombatE2e, ConqueringTheCabalBasePaysMakesTheNewsAndRestocksIt) {
  MakePlayer("Alice Smith");
  // The ship is put straight into the base, with a real neighbour as the sector she came from. The
  // garrison is set next, so the call opens among exactly two fighters.
  PutAliceIn(85, NextToTheBase());
  Guard(85, 2, -1);
  // Five against two: no shields (the dice do not make 7), then destroy,
  // lose, destroy. Against the new garrison the dice make 7.
  const Outcome run = Call(std::string(kKnownPlayer) + "A5\nA5\nQY", "1,1,1,2,1,3,4");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  // The rolls split into 1,1 for the dice, 1,2,1 for the battle and 3,4 for the second dice. At
  // the base a 1 destroys and a 2 loses, the reverse of the battles in sector 8. The second dice
  // make 3 + 4 = 7, so the shields take all five attackers and no battle rolls are drawn.
  EXPECT_TRUE(InOrder(lines, {"Sector: 85", "Fighters in sector: 2 (Cabal)",
                              "You have to destroy the fighters before you can enter this sector.",
                              "Fighters: 20 / 2", "<Attack>", "You lost [ 1 ] fighters",
                              "You destroyed [ 2 ] enemy fighters.", "You just recieved ( 50 ) credits for that.",
                              "You destroyed all the fighters.", "", "",
                              "Congratulations!  You've defeated the cabal and gained 100,000 points!",
                              "Unfortunately, victory is fleeting...", "Sector: 85",
                              "Fighters in sector: 3000 (Cabal)",
                              "You have to destroy the fighters before you can enter this sector.",
                              "Fighters: 19 / 3000", "<Attack>", "How many fighters do you wish to use? 5",
                              "Hyperbolic Shields protect the Cabal Base", "You lost [ 5 ] fighters",
                              "You destroyed [ 0 ] enemy fighters.", "You just recieved ( 0 ) credits for that.",
                              "Fighters: 14 / 3000", "<Quit>", "Ranking top 10 players..."}))
      << run.out;
  EXPECT_EQ(Count(lines, "Hyperbolic Shields protect the Cabal Base"), 1);
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.sector(), 85);
  // One lost in the first attack and five to the shields: 20 - 1 - 5 = 14.
  EXPECT_EQ(alice.fighters(), 14);
  // The bounty for the two defenders is paid besides the prize; the attack on the shields adds 0.
  EXPECT_EQ(alice.credits(), 200 + 50 + 100000);
  // The base is restocked at once and the shields cost it nothing, so the full new garrison
  // stands.
  EXPECT_EQ(dir.Sector(85).fighters(), 3000);
  EXPECT_EQ(dir.Sector(85).fighter_owner(), -1);
  // Comparing the whole file, not a part of it, also shows that the conquest was announced once
  // and that nothing else was written there.
  EXPECT_EQ(dir.File("DHNEWS.DAT"),
            "\r\nCongratulations go to Alice Smith who invaded the Cabal empire on 03-05-2026 and received "
            "100,000 points!\r\n");
}

TEST_F(CombatE2e, EnteringTheCabalBaseWithoutItsFightersConquersIt) {
  MakePlayer("Alice Smith");
  const int way_in = NextToTheBase();
  // The maintenance may have moved Cabal fighters here, and then the call would open with a fight
  // instead of the command prompt that M85 needs.
  Guard(way_in, 0, 0);
  PutAliceIn(way_in, 0);
  // With the garrison gone, arriving is itself the conquest: no attack is made and no rolls are
  // given.
  Guard(85, 0, 0);
  const Outcome run = Call(std::string(kKnownPlayer) + "M85\nQY");
  ASSERT_EQ(run.status, 0) << run.err;
  // The restocked garrison surrounds her at once, so the closing Q is answered at the fight's
  // prompt and not at the sector's.
  EXPECT_TRUE(InOrder(run.Lines(), {"To which sector? 85",
                                    "Congratulations!  You've defeated the cabal and gained 100,000 points!",
                                    "Unfortunately, victory is fleeting...", "Sector: 85",
                                    "You have to destroy the fighters before you can enter this sector.",
                                    "Fighters: 20 / 3000", "<Quit>"}))
      << run.out;
  EXPECT_EQ(dir.Player(kAlice).sector(), 85);
  EXPECT_EQ(dir.Player(kAlice).last_sector(), way_in);
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 29);
  // 200 + 100000: the prize is paid in full, but without a bounty, as no fighter was destroyed.
  EXPECT_EQ(dir.Player(kAlice).credits(), 100200);
  EXPECT_EQ(dir.Sector(85).fighters(), 3000);
  EXPECT_EQ(dir.Sector(85).fighter_owner(), -1);
  EXPECT_THAT(dir.File("DHNEWS.DAT"), HasSubstr("Congratulations go to Alice Smith who invaded the Cabal empire"));
}

// Four callers, 9999 fighters each, arrive at once in a sector of 9999
// Cabal fighters and send all of theirs: the battles are fought one after
// the other, and the fighters and credits they report add up exactly to
// what the records show.
TEST_F(CombatE2e, CallersAttackingOneGarrisonAtOnceShareOutExactlyWhatItHeld) {
  const std::vector<std::string> callers = {"Alice Smith", "Bob Jones", "Carol King", "Dave Lee"};
  for (const std::string& caller : callers) MakePlayer(caller);
  ClearTheWay();
  constexpr int kGarrison = 9999, kFleet = 9999;
  Guard(8, kGarrison, -1);
  std::vector<e2e::Call> calls;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    dir.ChangePlayer(kAlice + static_cast<int>(i), [](PlayerRecord& r) { r.set_fighters(kFleet); });
    e2e::Call call;
    call.caller = callers[i];
    call.seed = std::to_string(i + 1);
    call.keys = std::string(kKnownPlayer) + kToSector8 + "A" + std::to_string(kFleet) + "\nQY";
    calls.push_back(call);
  }
  const float credits_before = dir.Player(kAlice).credits();

  const std::vector<Outcome> runs = dir.PlayAtOnce(calls);

  int destroyed = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_EQ(runs[i].status, 0) << runs[i].err;
    const auto lines = runs[i].Lines();
    const int lost = Reported(lines, "You lost [");
    const int took = Reported(lines, "You destroyed [");
    EXPECT_EQ(Reported(lines, "You just recieved ("), 25 * took) << runs[i].out;
    const PlayerRecord p = dir.Player(kAlice + static_cast<int>(i));
    EXPECT_EQ(p.fighters(), kFleet - lost) << callers[i];
    EXPECT_EQ(p.credits(), credits_before + static_cast<float>(25 * took)) << callers[i];
    destroyed += took;
  }
  EXPECT_GT(destroyed, 0);
  EXPECT_EQ(dir.Sector(8).fighters() + destroyed, kGarrison);
}

TEST_F(CombatE2e, StationingAndTakingBackFighters) {
  MakePlayer("Alice Smith");
  ClearTheWay();
  // Refused in Sol and in sector 2 (the Union); in sector 8: five stationed,
  // all back with 0, 2.7 stationed as 2, all back with a word, then answers
  // that change nothing: too many, too long, empty, negative.
  const Outcome run = Call(std::string(kKnownPlayer) + "FM2\nF" + "M8\nF5\nF0\nF2.7\nFnone\n" +
                           "F21\nF12345\nF\nF-1\nQY");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"Sector: 1", "<Drop/Take Fighters>",
                              "You can't leave fighters in the Union (sectors 1-7)", "Sector: 2",
                              "<Drop/Take Fighters>", "You can't leave fighters in the Union (sectors 1-7)",
                              "Sector: 8", "<Drop/Take Fighters>", "You have [ 20 ] fighters available.",
                              "How many fighters do you want defending this sector? 5",
                              "Done.  You have [ 15 ] fighters in your fleet.", "You have [ 20 ] fighters available.",
                              "How many fighters do you want defending this sector? 0",
                              "Done.  You have [ 20 ] fighters in your fleet.",
                              "How many fighters do you want defending this sector? 2.7",
                              "Done.  You have [ 18 ] fighters in your fleet.",
                              "How many fighters do you want defending this sector? none",
                              "Done.  You have [ 20 ] fighters in your fleet.",
                              "How many fighters do you want defending this sector? 21",
                              "You don't have that many ships available",
                              "How many fighters do you want defending this sector? 12345",
                              "How many fighters do you want defending this sector?",
                              "How many fighters do you want defending this sector? -1", "<Quit>"}))
      << run.out;
  // Once for the answer 0 and once for "none", which counts as 0. The four answers after them must
  // not report a change.
  EXPECT_EQ(Count(lines, "Done.  You have [ 20 ] fighters in your fleet."), 2);
  // One heading for each F in the keys, the two refused in the Union included. A wrong count would
  // mean that an answer had swallowed a command or spilled over into the next one.
  EXPECT_EQ(Count(lines, "<Drop/Take Fighters>"), 10);
  PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.fighters(), 20);
  // The two moves account for both turns; stationing fighters is free.
  EXPECT_EQ(alice.turns_left(), 28);
  EXPECT_EQ(dir.Sector(1).fighters(), 0);
  EXPECT_EQ(dir.Sector(2).fighters(), 0);
  EXPECT_EQ(dir.Sector(8).fighters(), 0);
  // Taking the last fighter back also gives up the ownership of the sector.
  EXPECT_EQ(dir.Sector(8).fighter_owner(), 0);

  // A fleet may not end above 9999: with 9995 aboard and 20 stationed,
  // keeping 5 in the sector is refused, keeping 16 fills the fleet.
  SetAlice([](PlayerRecord& r) { r.set_fighters(9995); });
  Guard(8, 20, kAlice);
  // She is still in sector 8 from the call before, so F can come first. The fleet and the garrison
  // are counted together: 9995 + 20 = 10015. Keeping 5 would leave 10010 aboard, above the limit,
  // while keeping 16 leaves exactly 9999.
  const Outcome full = Call(std::string(kKnownPlayer) + "F5\nF16\nQY");
  ASSERT_EQ(full.status, 0) << full.err;
  EXPECT_TRUE(InOrder(full.Lines(), {"Sector: 8", "Fighters in sector: 20 (yours)", "<Drop/Take Fighters>",
                                     "You have [ 10015 ] fighters available.",
                                     "How many fighters do you want defending this sector? 5",
                                     "Too many ships in your fleet!  You are limited to 9999",
                                     "How many fighters do you want defending this sector? 16",
                                     "Done.  You have [ 9999 ] fighters in your fleet."}))
      << full.out;
  alice = dir.Player(kAlice);
  EXPECT_EQ(alice.fighters(), 9999);
  EXPECT_EQ(dir.Sector(8).fighters(), 16);
  EXPECT_EQ(dir.Sector(8).fighter_owner(), kAlice);
}

}  // namespace
}  // namespace dh::e2e
