/*
 * Works out a port's stock and prices, and Sol's prices, and prints the commerce reports.
 * UpdatePort reads the clock and passes the record to BringPortUpToDate, which regenerates each
 * good, prices it from the new stock and stamps the record; the PortState that comes back is what
 * ShowCommerceReport prints. Sol's prices are computed from the day number alone.
 */
#include "DH2SUB/port_stock.h"

#include <algorithm>
#include <cmath>

#include "DH2SUB/utility.h"
#include "store/num.h"

namespace dh {
namespace {

void ShowReportHeading(Game& game, const std::string& name, const DateTime& now) {
  game.term.ShowLine("");
  game.term.ShowNotice("Commerce report for <" + name + ":> (" + DateText(now) + ") " + TimeText(now));
}

}  // namespace

float ElapsedDays(int today, int minute, int last_day, int last_minute) {
  // A negative minute part is set off against the days: day 10 at 00:00 against day 9 at 12:00
  // gives 1 - 720 / 1440 = 0.5.
  return static_cast<float>(today - last_day) + static_cast<float>(minute - last_minute) / 1440.0f;
}

float Regenerate(float amount, int productivity, float elapsed) {
  // Returning here also skips the caps below. With a productivity of 0 the cap would be 0 and wipe
  // out the stock.
  if (elapsed < 0 || productivity < 1) return amount;
  const float grown = amount + static_cast<float>(productivity) * std::min(elapsed, kMostStockDays);
  // With productivity 20, a stock of 150 grows to 250 in 5 days and is cut to 200. With
  // productivity 5000 the ten days' cap would be 50000, so kHighestInt is the limit that counts.
  return std::min({grown, kMostStockDays * static_cast<float>(productivity), static_cast<float>(kHighestInt)});
}

float StockPrice(Commodity c, float amount, int productivity, int max_change) {
  const float base = InfoOf(c).base_price;
  // Has to come before the division by productivity.
  if (productivity < 1) return base;
  const float mc = static_cast<float>(max_change);
  // The stock is full at 10 x productivity and max_change is in hundredths, hence the 1000. Base
  // 20, productivity 20, 30 percent and a stock of 100 give 20 x (1 - 0.15) = 17; a negative
  // max_change raises the price instead.
  return Round(base * (1.0f - mc * amount / (static_cast<float>(productivity) * 1000.0f)));
}

PortState UpdatePort(Game& game, int port) {
  const DateTime now = game.clock.Now();
  const int today = DayNumber(now, game.Data().settings().start_year());
  const int minute = MinuteOfDay(now);
  PortState state;
  game.Data().UpdatePort(port, [&](PortRecord& r) { state = BringPortUpToDate(r, today, minute); });
  return state;
}

PortState BringPortUpToDate(PortRecord& r, int today, int minute) {
  PortState state;
  state.name = r.name();
  // Taken once, before the stamps are overwritten below, so that each good grows over the same
  // span.
  const float elapsed = ElapsedDays(today, minute, r.last_update_day(), r.last_update_minute());
  for (const Commodity c : kTradeGoods) {
    const float amount = Regenerate(r.stock(c), r.productivity(c), elapsed);
    state.productivity[c] = static_cast<float>(r.productivity(c));
    state.max_change[c] = static_cast<float>(r.max_change(c));
    state.price[c] = StockPrice(c, amount, r.productivity(c), r.max_change(c));
    r.set_stock(c, amount);
    // Read back after set_stock, so the state shows the amounts as the record holds them.
    state.amount[c] = static_cast<float>(r.amount(c));
    state.amount_fraction[c] = static_cast<float>(r.amount_fraction(c));
  }
  r.set_last_update_day(today);
  r.set_last_update_minute(minute);
  return state;
}

void ShowCommerceReport(Game& game, const PortState& port, const PlayerRecord& ship) {
  Terminal& term = game.term;
  ShowReportHeading(game, port.name, game.clock.Now());
  term.ShowLine("");
  term.Color(kMagenta);
  term.ShowLine(" Items     Status   # units  in holds");
  term.Color(kWhite);
  term.ShowLine(" =====     ======   =======  ========");
  for (const Commodity c : kTradeGoods) {
    term.Color(c);
    term.ShowLine(std::string(InfoOf(c).display_name) + (port.Buys(c) ? " Buying " : " Selling") +
                  RightJustified(Num(port.amount[c]), 7) + RightJustified(Num(ship.cargo(c)), 9));
  }
}

// The wave is the sine: holds are dearest around the day whose argument is
// a quarter period, fighters a quarter period earlier.
SolPriceList SolPrices(int day) {
  const float d = static_cast<float>(day);
  // Both factors are close to 2 pi / 7, which makes a wave of about seven days. Day 0 gives a hold
  // price of 500 + 0 and a fighter price of 100 + 10.
  return {500.0f + Round(50.0f * std::sin(0.89756f * d)), 100.0f + Round(10.0f * std::sin(0.89714f * d + 1.5707f))};
}

SolPriceList ShowSolReport(Game& game) {
  Terminal& term = game.term;
  const SolPriceList prices = SolPrices(DayNumber(game));
  ShowReportHeading(game, "Sol", game.clock.Now());
  term.ShowLine("");
  term.ShowNotice("  Cargo holds  : [" + Num(prices.hold) + " ] credits/hold");
  term.ShowNotice("  Fighters     : [" + Num(prices.fighter) + " ] credits/fighter");
  term.ShowNotice("  Turns        : [ 300 ] credits each.");
  term.ShowNotice("  Ground Troops: [  2  ] Quarks each.");
  term.ShowLine("");
  return prices;
}

}  // namespace dh
