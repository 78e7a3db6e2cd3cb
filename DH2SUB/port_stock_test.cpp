#include "DH2SUB/port_stock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

TEST(Regenerate, AddsProductionForTheDaysGoneByUpToTenDaysAndTenTimesTheProductivity) {
  const struct {
    float amount;
    int productivity;
    float elapsed;
    float expected;
  } cases[] = {
      {50, 20, 3, 110},                             // three days' production
      {50, 20, 12, 200},                            // ten days' worth added, then the cap: not 290
      {150, 20, 2, 190},                            // below the cap
      {150, 20, 5, 200},                            // capped at 10 x productivity
      {0, 20, 15, 200},                             // never visited: full
      {50, 20, 0.25f, 55},                          // a quarter of a day
      {7, 3, 0.5f, 8.5f},                           // the fraction is kept
      {50, 20, -1, 50},                             // the clock went back: nothing
      {250, 20, -0.5f, 250},                        // nor is an overfull stock cut then
      {40, 0, 5, 40},                               // no productivity: nothing made, nothing cut
      {40, -3, 5, 40},       {0, 5000, 10, 32767},  // a whole part stays a 16-bit number
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(Regenerate(c.amount, c.productivity, c.elapsed), c.expected)
        << c.amount << " + " << c.productivity << " x " << c.elapsed;
  }
}

TEST(ElapsedDays, CountsDaysAndMinutes) {
  EXPECT_FLOAT_EQ(ElapsedDays(10, 600, 7, 600), 3);
  EXPECT_FLOAT_EQ(ElapsedDays(10, 0, 9, 720), 0.5f);
  EXPECT_FLOAT_EQ(ElapsedDays(10, 600, 10, 960), -0.25f);
}

TEST(StockPrice, FollowsTheStock) {
  const struct {
    Commodity c;
    float amount;
    int productivity, max_change;
    float price;
  } cases[] = {
      {kOrganics, 200, 20, 30, 14},   // a selling port, full
      {kOrganics, 100, 20, 30, 17},   // half full
      {kOrganics, 0, 20, 30, 20},     // empty
      {kOrganics, 200, 20, -30, 26},  // a buying port whose demand is full
      {kOre, 200, 20, 0, 10},         // not traded: the base price
      {kEquipment, 40, 4, 20, 28},    // 35 x 0.8
      {kEquipment, 40, 0, 20, 35},    // no productivity: the base price, no division
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(StockPrice(c.c, c.amount, c.productivity, c.max_change), c.price)
        << InfoOf(c.c).display_name << c.amount << "/" << c.productivity << " at " << c.max_change;
  }
}

// Port 2, in sector 10, seen on 22 December 2026 at 10:00.
class PortStockTest : public ::testing::Test {
 protected:
  static constexpr int kPort = 2;
  PortStockTest() {
    data.UpdatePort(kPort, [](PortRecord& r) {
      r.set_name("Wolf 359 and more");
      r.set_name_length(8);
      r.set_port_class(2);
    });
  }
  void SetGood(Commodity c, int amount, int fraction, int productivity, int max_change) {
    data.UpdatePort(kPort, [&](PortRecord& r) {
      r.set_amount(c, amount);
      r.set_amount_fraction(c, fraction);
      r.set_productivity(c, productivity);
      r.set_max_change(c, max_change);
    });
  }
  void Stamp(int days_ago, int minute) {
    data.UpdatePort(kPort, [&](PortRecord& r) {
      r.set_last_update_day(game.Today - days_ago);
      r.set_last_update_minute(minute);
    });
  }
  PortRecord Port() { return data.ReadPort(kPort); }

  static UniverseShape ThreePorts() {
    UniverseShape shape;
    shape.ports = 3;
    return shape;
  }
  Universe u{ThreePorts()};
  Game& game = u.game;
  DataFile& data = *u.game.data;
};

TEST_F(PortStockTest, UpdateWritesTheStockItsFractionAndTheStamps) {
  SetGood(kOre, 50, 0, 20, -30);
  SetGood(kOrganics, 7, 2500, 3, 30);
  SetGood(kEquipment, 150, 0, 20, 0);
  Stamp(3, 600 - 360);  // three days and six hours ago

  const PortState state = UpdatePort(game, kPort);

  const PortRecord port = Port();
  EXPECT_EQ(state.name, "Wolf 359");
  // 50 + 3.25 x 20 = 115; 7.25 + 3.25 x 3 = 17 (a whole); 150 + 65 capped at 200.
  EXPECT_EQ(port.amount(kOre), 115);
  EXPECT_EQ(port.amount_fraction(kOre), 0);
  EXPECT_EQ(port.amount(kOrganics), 17);
  EXPECT_EQ(port.amount_fraction(kOrganics), 0);
  EXPECT_EQ(port.amount(kEquipment), 200);
  EXPECT_EQ(port.last_update_day(), game.Today);
  EXPECT_EQ(port.last_update_minute(), 600);
  EXPECT_EQ(state.amount[kOre], 115);
  EXPECT_EQ(state.amount[kEquipment], 200);
  // Ore: 10 x (1 + 30 x 115 / 20000) = 11.725; organics 20 x (1 - 30 x 17 / 3000) = 16.6.
  EXPECT_EQ(state.price[kOre], 12);
  EXPECT_EQ(state.price[kOrganics], 17);
  EXPECT_EQ(state.price[kEquipment], 35);
  EXPECT_TRUE(state.Buys(kOre));
  EXPECT_TRUE(state.Sells(kOrganics));
  EXPECT_FALSE(state.Buys(kEquipment) || state.Sells(kEquipment));
}

TEST_F(PortStockTest, TheFractionIsKeptInTenThousandths) {
  SetGood(kOre, 10, 0, 3, 10);
  Stamp(0, 600 - 100);  // 100 minutes: 0.2083 units
  const PortState state = UpdatePort(game, kPort);
  EXPECT_EQ(Port().amount(kOre), 10);
  EXPECT_EQ(Port().amount_fraction(kOre), 2083);
  EXPECT_EQ(state.amount[kOre], 10);
  EXPECT_EQ(state.amount_fraction[kOre], 2083);
  // Seen again at once: nothing more is made, nothing is lost.
  UpdatePort(game, kPort);
  EXPECT_EQ(Port().amount_fraction(kOre), 2083);
}

TEST_F(PortStockTest, AClockSetBackMakesNothingButStampsThePort) {
  SetGood(kOre, 50, 1234, 20, 30);
  Stamp(-2, 900);  // two days in the future
  UpdatePort(game, kPort);
  EXPECT_EQ(Port().amount(kOre), 50);
  EXPECT_EQ(Port().amount_fraction(kOre), 1234);
  EXPECT_EQ(Port().last_update_day(), game.Today);
  EXPECT_EQ(Port().last_update_minute(), 600);
}

TEST_F(PortStockTest, ANeverVisitedPortIsFull) {
  SetGood(kOre, 0, 0, 200, -10);
  SetGood(kOrganics, 0, 0, 400, 15);
  SetGood(kEquipment, 0, 0, 200, -20);
  Stamp(15, 0);
  const PortState state = UpdatePort(game, kPort);
  EXPECT_EQ(Port().amount(kOre), 2000);
  EXPECT_EQ(Port().amount(kOrganics), 4000);
  EXPECT_EQ(Port().amount(kEquipment), 2000);
  EXPECT_EQ(state.price[kOrganics], 17);
}

TEST_F(PortStockTest, AGoodWithoutProductivityIsNotTraded) {
  SetGood(kOre, 30, 0, 0, -30);
  SetGood(kOrganics, 30, 0, 0, 30);
  Stamp(3, 600);
  const PortState state = UpdatePort(game, kPort);
  EXPECT_FALSE(state.Buys(kOre) || state.Sells(kOre));
  EXPECT_FALSE(state.Buys(kOrganics) || state.Sells(kOrganics));
  EXPECT_EQ(state.price[kOre], 10);
  EXPECT_EQ(state.price[kOrganics], 20);
  EXPECT_EQ(Port().amount(kOre), 30);
}

TEST_F(PortStockTest, CommerceReport) {
  SetGood(kOre, 120, 0, 20, -30);
  SetGood(kOrganics, 5, 0, 20, 30);
  SetGood(kEquipment, 0, 0, 0, -20);  // no productivity: shown as not traded
  Stamp(0, 600);
  PlayerRecord ship;
  ship.set_holds(20);
  ship.set_ore(12);
  ship.set_organics(3);
  ShowCommerceReport(game, UpdatePort(game, kPort), ship);
  EXPECT_THAT(u.kit.Lines(), ElementsAre("", "", "Commerce report for <Wolf 359:> (12-22-2026) 10:00:00", "",
                                         " Items     Status   # units  in holds",
                                         " =====     ======   =======  ========", "Ore....... Buying     120       12",
                                         "Organics.. Selling      5        3", "Equipment. Selling      0        0"));
  const auto colour = [&](const char* text) { return u.kit.Find(text)->color; };
  EXPECT_EQ(colour("Commerce report"), kGreen);
  EXPECT_EQ(colour(" Items"), kMagenta);
  EXPECT_EQ(colour(" ====="), kWhite);
  EXPECT_EQ(colour("Ore......."), kBlue);
  EXPECT_EQ(colour("Organics.."), kGreen);
  EXPECT_EQ(colour("Equipment."), kCyan);
}

TEST(SolPrices, FollowAWeeklySineWithinTheirBands) {
  // The wave is the sine: on day 0 holds stand at the middle of their band
  // and fighters a quarter period ahead, at the top of theirs.
  EXPECT_EQ(SolPrices(0).hold, 500);
  EXPECT_EQ(SolPrices(0).fighter, 110);
  int changes = 0;
  for (int day = 1; day <= 3000; ++day) {
    const SolPriceList p = SolPrices(day);
    ASSERT_GE(p.hold, 450) << day;
    ASSERT_LE(p.hold, 550) << day;
    ASSERT_GE(p.fighter, 90) << day;
    ASSERT_LE(p.fighter, 110) << day;
    ASSERT_EQ(p.hold, std::floor(p.hold)) << day;
    if (p.hold != SolPrices(day - 1).hold) ++changes;
  }
  EXPECT_GT(changes, 2700);  // it differs from one day to the next on most days
}

TEST(SolPrices, AreTheSameAllDay) {
  Universe u;
  const SolPriceList morning = ShowSolReport(u.game);
  u.clock.Advance(13 * 3600.0);  // 23:00 the same day
  const SolPriceList evening = ShowSolReport(u.game);
  EXPECT_EQ(morning.hold, evening.hold);
  EXPECT_EQ(morning.fighter, evening.fighter);
  EXPECT_EQ(morning.hold, SolPrices(u.game.Today).hold);
  const std::string hold = std::to_string(static_cast<int>(morning.hold));
  const std::string fighter = std::to_string(static_cast<int>(morning.fighter));
  EXPECT_THAT(u.kit.Lines(),
              ElementsAre("", "", "Commerce report for <Sol:> (12-22-2026) 10:00:00", "", "",
                          "  Cargo holds  : [ " + hold + " ] credits/hold", "",
                          "  Fighters     : [ " + fighter + " ] credits/fighter", "",
                          "  Turns        : [ 300 ] credits each.", "", "  Ground Troops: [  2  ] Quarks each.", "", "",
                          "", "Commerce report for <Sol:> (12-22-2026) 23:00:00", "", "",
                          "  Cargo holds  : [ " + hold + " ] credits/hold", "",
                          "  Fighters     : [ " + fighter + " ] credits/fighter", "",
                          "  Turns        : [ 300 ] credits each.", "", "  Ground Troops: [  2  ] Quarks each.", ""));
  EXPECT_EQ(u.kit.Find("  Turns")->color, kGreen);
  EXPECT_EQ(u.kit.Find("Commerce report")->color, kGreen);
}

}  // namespace
}  // namespace dh::testing
