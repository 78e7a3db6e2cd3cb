// Whole calls of the game program trading at the ports of a universe made
// by DHINT500. The first call of the day runs the maintenance, so each test
// makes its players in a call of their own; later calls the same day roll
// nothing but the haggles' rounds, which DRIFTHAUL_ROLLS gives.
//
// Alpha Centauri, port 2 in sector 3 next to Sol, buys ore (-10 %) and
// equipment (-20 %) and sells organics (15 %). Never visited since the
// universe was made, it is full at the first visit: it wants 2000 ore and
// 2000 equipment and has 4000 organics, so it pays 11 for ore and 42 for
// equipment and sells organics at 17.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/door_run.h"

namespace dh::e2e {
namespace {

constexpr int kAlphaCentauri = 2, kItsSector = 3;

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class PortsE2e : public ::testing::Test {
 protected:
  GameDir dir;

  Call CallOf(const std::string& caller, const std::string& keys, const std::string& rolls = "") {
    Call call;
    call.caller = caller;
    call.keys = keys;
    call.rolls = rolls;
    return call;
  }
  // The first call of the day: the maintenance runs, the player is made in
  // Sol and quits.
  void MakePlayer(const std::string& caller) {
    const Outcome run = dir.Play(CallOf(caller, std::string(kNewPlayer) + "QY"));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  PortRecord Port() { return PortRecord(dir.Record(dir.Settings().last_sector_record() + kAlphaCentauri)); }
};

TEST_F(PortsE2e, ACallerSellsAndBuysThroughWholeHaggles) {
  MakePlayer("Alice Smith");
  ASSERT_EQ(dir.Sector(kItsSector).port(), kAlphaCentauri);
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) {
    r.set_ore(10);
    r.set_equipment(5);
  });
  // Ore: 10 units worth 110, three rounds; 113 moves the price to 11.09 and
  // 110 is then taken. Equipment: 5 units worth 210, taken at 200 at once.
  // Organics: 20 units worth 340, four rounds; 320 moves the price to 16.7
  // and 335 buys them.
  const Outcome run = dir.Play(
      CallOf("Alice Smith", std::string(kKnownPlayer) + "M3\nP" + "\n113\n110\n" + "\n200\n" + "20\n320\n335\n" + "QY",
             "2,1,3"));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"Sector: 3",
                              "Ports: Alpha Centauri, class 2",
                              "You have [ 29 ] turns left.",
                              "<Port>",
                              "Docking...",
                              "One turn deducted",
                              "Commerce report for <Alpha Centauri:> (03-05-2026) 10:20:30",
                              " Items     Status   # units  in holds",
                              " =====     ======   =======  ========",
                              "Ore....... Buying    2000       10",
                              "Organics.. Selling   4000        0",
                              "Equipment. Buying    2000        5",
                              "You have [ 200 ] credits and [ 5 ] empty cargo holds.",
                              "We are <buying> up to [ 2000 ].  You have [ 10 ] in your holds.",
                              "How many holds of <ore> do you want to sell [10]?",
                              "Agreed, [ 10 ] units.",
                              "We'll <buy> them for [ 109 ] credits.",
                              "<Your offer?> 113",
                              "We'll <buy> them for [ 110 ] credits.",
                              "<Your offer?> 110",
                              "We'll take them!",
                              "You have [ 310 ] credits and [ 15 ] empty cargo holds.",
                              "We are <buying> up to [ 2000 ].  You have [ 5 ] in your holds.",
                              "How many holds of <equipment> do you want to sell [5]?",
                              "Agreed, [ 5 ] units.",
                              "We'll <buy> them for [ 206 ] credits.",
                              "<Your offer?> 200",
                              "We'll take them!",
                              "You have [ 510 ] credits and [ 20 ] empty cargo holds.",
                              "We are <selling> up to [ 4000 ].  You have [ 0 ] in your holds.",
                              "How many holds of <organics> do you want to buy [20]? 20",
                              "Agreed, [ 20 ] units.",
                              "We'll <sell> them for [ 345 ] credits.",
                              "<Your offer?> 320",
                              "We'll <sell> them for [ 339 ] credits.",
                              "<Your offer?> 335",
                              "Sold!",
                              "You have [ 175 ] <credits> and [ 0 ] empty cargo holds.",
                              "Sector: 3",
                              "You have [ 28 ] turns left.",
                              "Command? (? = HELP)",
                              "<Quit>"}))
      << run.out;

  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.credits(), 200 + 110 + 200 - 335);
  EXPECT_EQ(alice.ore(), 0);
  EXPECT_EQ(alice.equipment(), 0);
  EXPECT_EQ(alice.organics(), 20);
  EXPECT_EQ(alice.turns_left(), 28);
  const PortRecord port = Port();
  EXPECT_EQ(port.amount(kOre), 1990);
  EXPECT_EQ(port.amount(kEquipment), 1995);
  EXPECT_EQ(port.amount(kOrganics), 3980);
  for (const Commodity c : kTradeGoods) EXPECT_EQ(port.amount_fraction(c), 0);
  EXPECT_EQ(port.last_update_day(), dir.Settings().last_maintenance_day());
  EXPECT_EQ(port.last_update_minute(), 10 * 60 + 20);
}

TEST_F(PortsE2e, TurnsBoughtAtSolShowOnTheSectorDisplay) {
  MakePlayer("Alice Smith");
  dir.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(1000); });
  const Outcome run = dir.Play(CallOf("Alice Smith", std::string(kKnownPlayer) + "P" + "0\n0\n2\n" + "QY"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(InOrder(run.Lines(),
                      {"<Port>", "Docking...", "One turn deducted", "Commerce report for <Sol:> (03-05-2026) 10:20:30",
                       "  Turns        : [ 300 ] credits each.", "You have [ 1000 ] credits.",
                       "How many turns do you want to buy [0]? 2", "You have [ 0 ] quarks.", "Sector: 1",
                       "You have [ 31 ] turns left.", "Command? (? = HELP)"}))
      << run.out;
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 31);
  EXPECT_EQ(dir.Player(kAlice).credits(), 400);
}

// Two callers on two nodes dock at the same port at the same time, forty
// times each: every unit of ore sold (worth 11, offered 10) and of organics
// bought (worth 17, offered 18) is taken at once whatever the other did
// meanwhile, so the records must add up to every deal.
TEST_F(PortsE2e, TwoCallersTradingAtOnePortLoseNoDeal) {
  constexpr int kDockings = 40;
  MakePlayer("Alice Smith");
  MakePlayer("Bob Jones");
  for (const int p : {kAlice, kBob}) {
    dir.ChangePlayer(p, [](PlayerRecord& r) {
      r.set_holds(50);
      r.set_ore(40);
      r.set_credits(1000);
      r.set_turns_left(100);
    });
  }
  std::string keys = std::string(kKnownPlayer) + "M3\n";
  std::string rolls;
  for (int i = 0; i < kDockings; ++i) {
    keys += "P1\n10\n1\n18\n";
    rolls += i == 0 ? "1,1" : ",1,1";
  }
  keys += "QY";
  const std::vector<Outcome> runs =
      dir.PlayAtOnce({CallOf("Alice Smith", keys, rolls), CallOf("Bob Jones", keys, rolls)});

  for (const Outcome& run : runs) {
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.Lines();
    EXPECT_EQ(Count(lines, "We'll take them!"), kDockings) << run.out;
    EXPECT_EQ(Count(lines, "Sold!"), kDockings) << run.out;
  }
  for (const int p : {kAlice, kBob}) {
    const PlayerRecord r = dir.Player(p);
    EXPECT_EQ(r.credits(), 1000 + kDockings * (10 - 18)) << p;
    EXPECT_EQ(r.ore(), 40 - kDockings) << p;
    EXPECT_EQ(r.organics(), kDockings) << p;
    EXPECT_EQ(r.turns_left(), 100 - 1 - kDockings) << p;
    EXPECT_EQ(r.sector(), kItsSector) << p;
  }
  const PortRecord port = Port();
  EXPECT_EQ(port.amount(kOre), 2000 - 2 * kDockings);
  EXPECT_EQ(port.amount(kOrganics), 4000 - 2 * kDockings);
  EXPECT_EQ(port.amount(kEquipment), 2000);
}

}  // namespace
}  // namespace dh::e2e
