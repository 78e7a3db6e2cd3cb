/*
 * Checks UpdatePlanet's production arithmetic and the planet screen against a game clock standing
 * at 10:00. Stamp puts planet 2 into a known state with a time stamp relative to today; the tests
 * then update or show the planet and compare the stored record, or the screen's lines and colours,
 * with figures worked out by hand.
 */
#include "DH2SUB/planet_stock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

// Planet 2 of the test universe, stamped at 10:00 on the test's day.
class PlanetStockTest : public ::testing::Test {
 protected:
  static constexpr int kPlanet = 2;
  static constexpr int kStamp = 10 * 60;

  // Gives all the planet's goods the same figures, so one expectation serves for each of them. The
  // fraction counts ten-thousandths of a unit, so 2500 is a quarter. With days_ago 0, a minute
  // above kStamp puts the stamp ahead of the clock.
  void Stamp(int days_ago, int minute, int productivity, int amount, int fraction = 0) {
    game.Data().UpdatePlanet(kPlanet, [&](PlanetRecord& r) {
      r.set_name("Terra Nova");
      for (const Commodity c : kPlanetGoods) {
        r.set_productivity(c, productivity);
        r.set_amount(c, amount);
        r.set_amount_fraction(c, fraction);
      }
      r.set_last_update_day(game.Today - days_ago);
      r.set_last_update_minute(minute);
    });
  }

  Universe u;
  // Refers into u, so u has to be declared first.
  Game& game = u.game;
};

TEST_F(PlanetStockTest, EveryGoodGrowsWithTheTimeGoneByAndIsWrittenBackWithNewStamps) {
  const struct {
    int days_ago, minute, productivity, amount, fraction;
    int whole, new_fraction;
  } cases[] = {
      {3, kStamp, 1, 1, 0, 4, 0},             // a new planet after 3 days: 1 + 1 x 3
      {20, kStamp, 1, 1, 0, 10, 0},           // ten days' production at most
      {1, kStamp + 720, 3, 2, 0, 3, 5000},    // half a day: 2 + 1.5
      {1, kStamp, 2, 5, 5000, 7, 5000},       // the fraction carried on
      {0, kStamp + 60, 4, 6, 2500, 6, 2500},  // the clock went back: nothing made
      {0, kStamp + 60, 1, 15, 0, 10, 0},      // nor more kept than ten days' production
      {3, kStamp, 0, 15, 2500, 0, 0},         // a good the planet makes none of keeps none
      {0, kStamp + 60, -2, 15, 0, 0, 0},      // nor does one of a damaged productivity
  };
  for (const auto& c : cases) {
    // Sets every field the update reads, so nothing carries over from the case before.
    Stamp(c.days_ago, c.minute, c.productivity, c.amount, c.fraction);
    const PlanetRecord shown = UpdatePlanet(game, kPlanet);
    const PlanetRecord stored = game.Data().ReadPlanet(kPlanet);
    // Compares the whole raw records, so the returned copy must match what was stored in more than
    // the fields checked below.
    EXPECT_EQ(shown.raw, stored.raw);
    for (const Commodity c2 : kPlanetGoods) {
      EXPECT_EQ(stored.amount(c2), c.whole) << c.days_ago << " days, good " << c2;
      EXPECT_EQ(stored.amount_fraction(c2), c.new_fraction) << c.days_ago << " days, good " << c2;
    }
    EXPECT_EQ(stored.last_update_day(), game.Today);
    // Holds also for the cases stamped at 11:00: the stamp moves back to the clock's 10:00.
    EXPECT_EQ(stored.last_update_minute(), kStamp);
    EXPECT_EQ(stored.name(), "Terra Nova");
  }
}

TEST_F(PlanetStockTest, TheReportShowsProductionStockAndCargoInTheirColours) {
  Stamp(3, kStamp, 1, 1);
  // Quarks then grow to 1 + 12 x 3 = 37, under their cap of 120, while the other goods reach 1 + 1
  // x 3 = 4.
  game.Data().UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_productivity(kQuarks, 12); });
  PlayerRecord ship;
  // Ore and equipment fill 2 + 5 of the 20 holds, which leaves 13 free; the 300 quarks take up
  // none.
  ship.set_holds(20);
  ship.set_ore(2);
  ship.set_equipment(5);
  ship.set_quarks(300);
  // The report shows the planet's name before it sets a colour of its own, so that line keeps the
  // one set here.
  u.kit.block.TextColor = kWhite;

  const PlanetRecord p = ShowPlanetReport(game, kPlanet, ship);

  EXPECT_EQ(p.amount(kQuarks), 37);
  EXPECT_THAT(u.kit.Lines(), ElementsAre("", "Planet: Terra Nova", " Item      Prod.  Amount   on hand",
                                         " ====      =====  ======  ========", "Ore.......    1       4       2",
                                         "Organics..    1       4       0", "Equipment.    1       4       5", "",
                                         "Quarks....   12      37     300", "", "You have [ 13 ] free cargo holds."));
  const auto colour = [&](const std::string& text) { return u.kit.Find(text)->color; };
  EXPECT_EQ(colour("Planet: "), kWhite);
  EXPECT_EQ(colour(" Item"), kMagenta);
  EXPECT_EQ(colour(" ===="), kWhite);
  EXPECT_EQ(colour("Ore."), kBlue);
  EXPECT_EQ(colour("Organics."), kGreen);
  EXPECT_EQ(colour("Equipment."), kCyan);
  EXPECT_EQ(colour("Quarks."), kRed);
  EXPECT_EQ(colour("free cargo holds"), kMagenta);
}

}  // namespace
}  // namespace dh::testing
