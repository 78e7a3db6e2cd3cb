// Whole calls of the game program: one caller destroying another's ship,
// callers forming a team and playing as one, and two nodes attacking and
// handing over fighters and credits at the same time. The first call of the
// day runs the maintenance; every test arranges its records after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kCarol = 4;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class AttackTeamsE2e : public ::testing::Test {
 protected:
  GameDir dir;

  static e2e::Call CallOf(const std::string& caller, const std::string& keys, const std::string& rolls = "") {
    e2e::Call call;
    call.caller = caller;
    call.keys = keys;
    call.rolls = rolls;
    return call;
  }
  Outcome Call(const std::string& caller, const std::string& keys, const std::string& rolls = "") {
    return dir.Play(CallOf(caller, keys, rolls));
  }
  // A new player made in Sol, who quits at once.
  void MakePlayer(const std::string& caller) {
    const Outcome run = Call(caller, std::string(kNewPlayer) + "QY");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  void Unguard(std::initializer_list<int> sectors) {
    for (int s : sectors) {
      dir.ChangeSector(s, [](SectorRecord& r) {
        r.set_fighters(0);
        r.set_fighter_owner(0);
      });
    }
  }
  // The player's fighters destroyed, as his waiting events count them.
  int DestroyedOf(int player) {
    const std::string bytes = dir.File("DHPMSG.DAT");
    auto field = [&](int record, int k) {
      const std::size_t at = static_cast<std::size_t>((record - 1) * 10 + 2 * k);
      return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[at]) |
                                       static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    int destroyed = 0;
    for (int r = 2; r <= field(1, 0); ++r) {
      if (field(r, 0) == player && field(r, 1) == 1) destroyed += field(r, 3);
    }
    return destroyed;
  }
};

TEST_F(AttackTeamsE2e, OneCallerDestroysAnotherAndTheVictimComesBackWithANewShip) {
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  dir.ChangePlayer(kBob, [](PlayerRecord& r) {
    r.set_ore(5);
    r.set_equipment(3);
  });
  // Twenty exchanges destroy Bob's twenty fighters; then six of his twenty
  // holds are drawn: ore, empty, equipment, ore, empty, empty.
  const Outcome run = Call("Alice Smith", std::string(kKnownPlayer) + "Ay\n20\nQY",
                           Repeat("2,", 20) + "1,19,6,1,16,15");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(), {"Other Ships:", "   Bob Jones with [ 20 ] fighters", "Command? (? = HELP)",
                                    "<Attack>", "Attack <Bob Jones> (y/n) [N]? y",
                                    "How many fighters do you wish to use [0]? 20",
                                    "You lost [ 0 ] fighter(s), [ 20 ] remain.", "You destroyed all enemy fighters.",
                                    "You destroyed the ship and salvaged these cargo holds:", "   3 empty",
                                    "   2 with ore", "   1 with equipment", "Command? (? = HELP)", "<Quit>"}))
      << run.out;
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.fighters(), 20);
  EXPECT_EQ(alice.holds(), 26);
  EXPECT_EQ(alice.ore(), 2);
  EXPECT_EQ(alice.organics(), 0);
  EXPECT_EQ(alice.equipment(), 1);
  PlayerRecord bob = dir.Player(kBob);
  EXPECT_EQ(bob.killed_by(), kAlice);
  EXPECT_EQ(bob.sector(), 0);
  EXPECT_EQ(bob.fighters(), 0);
  EXPECT_EQ(dir.Sector(1).occupants(), kAlice);  // Bob's cell is free again
  EXPECT_EQ(dir.Player(kAlice).occupant_next(), 0);
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("  -  Alice Smith killed Bob Jones\r\n"));

  const Outcome next = Call("Bob Jones", std::string(kKnownPlayer) + "QY");
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(InOrder(next.Lines(), {"You have been on today.",
                                     "The following happened to your fleet since your last time on:",
                                     "<Alice Smith> destroyed [ 20 ] of your fighters in sector [ 1 ]",
                                     "<Alice Smith> destroyed your ship!", "Your ship is being initialized.",
                                     "Sector: 1", "   Alice Smith with [ 20 ] fighters", "Command? (? = HELP)"}))
      << next.out;
  bob = dir.Player(kBob);
  EXPECT_EQ(bob.killed_by(), 0);
  EXPECT_EQ(bob.sector(), 1);
  EXPECT_EQ(bob.fighters(), 20);
  EXPECT_EQ(bob.holds(), 20);
  EXPECT_EQ(bob.ore(), 0);
  EXPECT_EQ(bob.equipment(), 0);
}

TEST_F(AttackTeamsE2e, TeamMatesPassEachOthersFightersAndFightAtTeamOdds) {
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  MakePlayer("Carol White");
  Unguard({2, 8, 19});

  const Outcome made = Call("Alice Smith", std::string(kKnownPlayer) + "T2abcd\n1QY");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(InOrder(made.Lines(), {"Team Commands Active", "Enter Password [ENTER] = quit? abcd",
                                     "REMEMBER YOUR TEAM PASSWORD!", "Team number [1] CREATED!", "Sector: 1"}))
      << made.out;
  const Outcome joined = Call("Bob Jones", std::string(kKnownPlayer) + "T31\nabcd\n1QY");
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_THAT(joined.Lines(), Contains("Your Team info has been recorded!  Have fun!")) << joined.out;
  EXPECT_EQ(dir.Settings().team_record_count(), 1);
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("Alice Smith Created Team 1\r\n"));
  EXPECT_THAT(dir.File("DHMESG.DAT"), HasSubstr("Bob Jones Joined Team 1\r\n"));

  // In Sol: Alice, on the team, attacks Carol, who is not: a roll above 7
  // destroys. Carol, alone, attacks Alice: a roll above 7 loses. A roll of 8
  // drawn at even odds would end the call with status 2.
  const Outcome team_attacks = Call("Alice Smith", std::string(kKnownPlayer) + "Ay\n1\nQY", "8,3");
  ASSERT_EQ(team_attacks.status, 0) << team_attacks.err;
  EXPECT_TRUE(InOrder(team_attacks.Lines(), {"Attack <Carol White> (y/n) [N]? y",
                                             "You lost [ 1 ] fighter(s), [ 19 ] remain.",
                                             "You destroyed [ 1 ] enemy fighters, [ 19 ] remain."}))
      << team_attacks.out;
  const Outcome lone_attacks = Call("Carol White", std::string(kKnownPlayer) + "An\ny\n1\nQY", "7,8");
  ASSERT_EQ(lone_attacks.status, 0) << lone_attacks.err;
  EXPECT_TRUE(InOrder(lone_attacks.Lines(), {"Attack <Bob Jones> (y/n) [N]? n", "Attack <Alice Smith> (y/n) [N]? y",
                                             "You lost [ 1 ] fighter(s), [ 18 ] remain.",
                                             "You destroyed [ 1 ] enemy fighters, [ 18 ] remain."}))
      << lone_attacks.out;
  EXPECT_EQ(dir.Player(kAlice).fighters(), 18);
  EXPECT_EQ(dir.Player(kCarol).fighters(), 18);

  // Bob guards sector 8 and Alice sector 19; each goes through the other's.
  const Outcome bob_guards = Call("Bob Jones", std::string(kKnownPlayer) + "M2\nM8\nF5\nQY");
  ASSERT_EQ(bob_guards.status, 0) << bob_guards.err;
  const Outcome alice_passes = Call("Alice Smith", std::string(kKnownPlayer) + "M2\nM8\nM19\nF5\nQY");
  ASSERT_EQ(alice_passes.status, 0) << alice_passes.err;
  EXPECT_TRUE(InOrder(alice_passes.Lines(), {"To which sector? 8", "Sector: 8", "Command? (? = HELP)",
                                             "To which sector? 19", "Sector: 19", "Command? (? = HELP)",
                                             "<Drop/Take Fighters>"}))
      << alice_passes.out;
  const Outcome bob_passes = Call("Bob Jones", std::string(kKnownPlayer) + "M19\nQY");
  ASSERT_EQ(bob_passes.status, 0) << bob_passes.err;
  EXPECT_TRUE(InOrder(bob_passes.Lines(), {"To which sector? 19", "Sector: 19", "Command? (? = HELP)", "<Quit>"}))
      << bob_passes.out;
  for (const Outcome* mate : {&alice_passes, &bob_passes}) {
    EXPECT_THAT(mate->Lines(), Not(Contains("You have to destroy the fighters before you can enter this sector.")));
  }
  EXPECT_EQ(dir.Player(kAlice).sector(), 19);
  EXPECT_EQ(dir.Player(kBob).sector(), 19);
  EXPECT_EQ(dir.Sector(8).fighter_owner(), kBob);
  EXPECT_EQ(dir.Sector(19).fighter_owner(), kAlice);

  // Carol, on no team, is stopped by Bob's.
  const Outcome stranger = Call("Carol White", std::string(kKnownPlayer) + "M2\nM8\nQY");
  ASSERT_EQ(stranger.status, 0) << stranger.err;
  EXPECT_THAT(stranger.Lines(), Contains("You have to destroy the fighters before you can enter this sector."))
      << stranger.out;
}

// Alice attacks Bob on one node while Carol, his team mate, hands him
// fighters and credits on another: every fighter and credit is accounted for.
TEST_F(AttackTeamsE2e, AttacksAndTransfersAtOnceLoseAndMakeNothing) {
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  MakePlayer("Carol White");
  ASSERT_EQ(Call("Bob Jones", std::string(kKnownPlayer) + "T2abcd\n1QY").status, 0);
  ASSERT_EQ(Call("Carol White", std::string(kKnownPlayer) + "T31\nabcd\n1QY").status, 0);
  for (int p : {kAlice, kBob, kCarol}) {
    dir.ChangePlayer(p, [](PlayerRecord& r) {
      r.set_fighters(5000);
      r.set_credits(5000);
    });
  }
  constexpr int kRounds = 1000;
  // Each attack commits one fighter, so it ends when that one is lost: every
  // other attack first destroys one of Bob's (roll 3) and then loses (roll 8).
  std::string rolls;
  for (int i = 0; i < kRounds; ++i) rolls += i % 2 == 0 ? "3,8," : "8,";
  rolls.pop_back();
  // Sol's list reads Carol, Bob, Alice; after the first attack Bob is offered first.
  const std::string attacks = std::string(kKnownPlayer) + "An\ny\n1\n" + Repeat("A\n1\n", kRounds - 1) + "QY";
  const std::string transfers = std::string(kKnownPlayer) + "T" + Repeat("6YY1\n5YY1\n", kRounds) + "1QY";

  const std::vector<Outcome> runs =
      dir.PlayAtOnce({CallOf("Alice Smith", attacks, rolls), CallOf("Carol White", transfers)});

  ASSERT_EQ(runs[0].status, 0) << runs[0].err;
  ASSERT_EQ(runs[1].status, 0) << runs[1].err;
  const auto attacked = runs[0].Lines(), handed = runs[1].Lines();
  int lost = 0, destroyed = 0;
  for (const std::string& line : attacked) {
    lost += line.starts_with("You lost [ 1 ] fighter(s)");
    destroyed += line.starts_with("You destroyed [ 1 ] enemy fighters");
  }
  EXPECT_EQ(lost, kRounds) << runs[0].out;
  EXPECT_EQ(destroyed, kRounds / 2);
  EXPECT_EQ(Count(handed, "Fighters Transfered!"), kRounds) << runs[1].out;
  EXPECT_EQ(Count(handed, "Credits Transfered!"), kRounds);

  const PlayerRecord alice = dir.Player(kAlice), bob = dir.Player(kBob), carol = dir.Player(kCarol);
  EXPECT_EQ(alice.fighters(), 5000 - kRounds);
  EXPECT_EQ(bob.fighters(), 5000 + kRounds - kRounds / 2);
  EXPECT_EQ(carol.fighters(), 5000 - kRounds);
  EXPECT_EQ(bob.credits(), 5000 + kRounds);
  EXPECT_EQ(carol.credits(), 5000 - kRounds);
  EXPECT_EQ(alice.credits(), 5000);
  EXPECT_EQ(DestroyedOf(kBob), kRounds / 2);
}

}  // namespace
}  // namespace dh::e2e
