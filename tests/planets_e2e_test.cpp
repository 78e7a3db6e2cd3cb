// Whole calls of the game program with planets in a universe made by
// DHINT500. Sector 8, two moves from Sol (1 -> 2 -> 8), is the first outside
// the Union. The first call of each day runs the maintenance; later calls
// the same day roll nothing but their battles, which DRIFTHAUL_ROLLS gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kSector = 8;
constexpr const char* kToSector8 = "M2\nM8\n";
constexpr const char* kThreeDaysLater = "2026-03-08 10:20:30";

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::string Repeat(const std::string& keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

class PlanetsE2e : public ::testing::Test {
 protected:
  GameDir dir;

  Outcome Play(const std::string& caller, const std::string& keys, const std::string& now = kFirstDay,
               const std::string& rolls = "") {
    Call call;
    call.caller = caller;
    call.keys = keys;
    call.now = now;
    call.rolls = rolls;
    return dir.Play(call);
  }
  Call CallOf(const std::string& caller, const std::string& keys) {
    Call call;
    call.caller = caller;
    call.keys = keys;
    return call;
  }
  void MakePlayer(const std::string& caller) {
    const Outcome run = Play(caller, std::string(kNewPlayer) + "QY");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  int PlanetRecordOf(int k) { return dir.Settings().last_port_record() + k; }
  PlanetRecord Planet(int k) { return PlanetRecord(dir.Record(PlanetRecordOf(k))); }
};

TEST_F(PlanetsE2e, APlanetBoughtProducesForDaysAndFallsToAnotherCallersTroops) {
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
    r.set_credits(12000);
    r.set_ground_troops(3);
  });
  dir.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_ground_troops(10); });

  // Alice buys the planet, names it, lands on it and leaves her 3 troops there.
  const Outcome bought =
      Play("Alice Smith", std::string(kKnownPlayer) + kToSector8 + "Ly\nalpha base\n" + "LG3\nL" + "QY");
  ASSERT_EQ(bought.status, 0) << bought.err;
  EXPECT_TRUE(
      InOrder(bought.Lines(),
              {"<Land/Create Planet>", "There isn't a planet in this sector.", "Planets cost [10000] credits.",
               "You have [ 12000 ] credits.", "Do you wish to <buy> a planet(y/n) [N]? y",
               "What do you want to <name> this planet? (40 chars. max)? alpha base", "Planet created", "Sector: 8",
               "Planet: Alpha Base", "Command? (? = HELP)", "<Land/Create Planet>", "Planet: Alpha Base",
               "Planet command (? = help) [A]", "<Ground Troops>", "You have [ 3 ] available ground troops.",
               "How many Ground troops do you want defending here? 3", "Sector: 8", "Planet: Alpha Base"}))
      << bought.out;
  ASSERT_EQ(dir.Sector(kSector).planet(), 1);
  EXPECT_EQ(Planet(1).troops(), 3);
  EXPECT_EQ(Planet(1).owner(), kAlice);
  EXPECT_EQ(dir.Player(kAlice).credits(), 2000);

  // Three days later the planet holds 1 + 3 of every good; she takes them all.
  const Outcome later = Play("Alice Smith", std::string(kKnownPlayer) + "LAL" + "QY", kThreeDaysLater);
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_TRUE(
      InOrder(later.Lines(),
              {"Planet: Alpha Base", " Item      Prod.  Amount   on hand", "Ore.......    1       4       0",
               "Organics..    1       4       0", "Equipment.    1       4       0", "Quarks....    1       4       0",
               "You have [ 20 ] free cargo holds.", "You have [ 3 ] troops defending this planet", "<Take all>",
               "You took [ 4 ] holds of <equipment>", "You took [ 4 ] holds of <organics>",
               "You took [ 4 ] holds of <ore>", "You took [ 4 ] <Quarks>"}))
      << later.out;
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.ore(), 4);
  EXPECT_EQ(alice.organics(), 4);
  EXPECT_EQ(alice.equipment(), 4);
  EXPECT_EQ(alice.quarks(), 4);
  for (const Commodity c : kPlanetGoods) EXPECT_EQ(Planet(1).amount(c), 0) << c;

  // Bob lands, kills the three defenders with three draws and destroys it.
  const Outcome raid =
      Play("Bob Jones", std::string(kKnownPlayer) + kToSector8 + "LA10\nDy" + "QY", kThreeDaysLater, "2,2,2");
  ASSERT_EQ(raid.status, 0) << raid.err;
  EXPECT_TRUE(InOrder(
      raid.Lines(),
      {"Sector: 8", "Planet: Alpha Base", "<Land/Create Planet>", "There are 3 ground troops defending this planet!",
       "Belong to: <Alice Smith>", "You must destroy the ground troops before landing.",
       "Ground Troops, Yours: 10   Enemy: 3", "Option? (A,R,?):", "How many troops do you wish to use? 10",
       "You lost [ 0 ] troop(s), [ 10 ] remain.", "You destroyed [ 3 ] enemy troops, [ 0 ] remain.",
       "Planet command (? = help) [A]", "*** DESTROY THE PLANET ***", "Are you sure (y/n) [N] ?", "Planet destroyed.",
       "Sector: 8", "Other Ships:", "   Alice Smith with [ 20 ] fighters", "Warps lead to: 19, 2, 7"}))
      << raid.out;
  EXPECT_EQ(dir.Sector(kSector).planet(), 0);
  EXPECT_EQ(Planet(1).name_length(), 0);
  EXPECT_EQ(dir.Player(kBob).ground_troops(), 10);

  const std::string log = dir.File("DHMESG.DAT");
  EXPECT_THAT(log, HasSubstr("  -  Alice Smith made a planet: Alpha Base\r\n"));
  EXPECT_THAT(log, HasSubstr("  -  Bob Jones destroyed the planet in sector 8\r\n"));
  EXPECT_EQ(dir.Run(GameDir::Program("DHCHECK"), {}, "", Call{}).status, 0);

  // Alice hears of it at her next call.
  const Outcome told = Play("Alice Smith", std::string(kKnownPlayer) + "QY", kThreeDaysLater);
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_TRUE(InOrder(told.Lines(), {"The following happened to your fleet since your last time on:",
                                     "<Bob Jones> destroyed [ 3 ] of your ground troops in sector [ 8 ]"}))
      << told.out;
  EXPECT_THAT(told.Lines(), Not(Contains("Planet: Alpha Base")));
}

// Two callers on two nodes stand on one planet and take one quark at a
// time, 200 times each, from 300: every quark must end up in exactly one
// ship or still on the planet, and every take the planet could not cover
// must be refused.
TEST_F(PlanetsE2e, TwoCallersTakingFromOnePlanetAtOnceMakeUpNoGoods) {
  constexpr int kTakes = 200, kStock = 300;
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  const int today = dir.Settings().last_maintenance_day();
  dir.ChangeRecord(PlanetRecordOf(1), [&](RawRecord& raw) {
    PlanetRecord p(raw);
    p.set_name("Depot");
    // Ten days' production at most: 300 stay 300 when brought up to date.
    for (const Commodity c : kPlanetGoods) p.set_productivity(c, 30);
    p.set_amount(kQuarks, kStock);
    p.set_last_update_day(today);
    p.set_last_update_minute(10 * 60 + 20);
    raw = p.raw;
  });
  dir.ChangeSector(kSector, [](SectorRecord& r) { r.set_planet(1); });

  const std::string keys = std::string(kKnownPlayer) + kToSector8 + "L" + Repeat("41\n", kTakes) + "L" + "QY";
  const std::vector<Outcome> runs = dir.PlayAtOnce({CallOf("Alice Smith", keys), CallOf("Bob Jones", keys)});

  int taken = 0;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(runs[i].status, 0) << runs[i].err;
    const int quarks = dir.Player(i == 0 ? kAlice : kBob).quarks();
    EXPECT_EQ(Count(runs[i].Lines(), "They don't have that many."), kTakes - quarks) << runs[i].out;
    taken += quarks;
  }
  const PlanetRecord depot = Planet(1);
  EXPECT_EQ(depot.amount(kQuarks), 0);
  EXPECT_EQ(taken, kStock);
}

}  // namespace
}  // namespace dh::e2e
