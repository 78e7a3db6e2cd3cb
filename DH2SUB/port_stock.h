#pragma once
// Port stock and prices: the regeneration of a port's (or a planet's) goods
// with the time since they were last looked at, the price a port's stock
// sets, the commerce reports, and Sol's prices. Used by docking, the ship's
// computer and the sysop's port editor. All amounts and prices are single
// precision, as the game computes them.
#include <array>
#include <string>

#include "DH2SUB/game.h"
#include "store/clock.h"
#include "store/commodity.h"
#include "store/records.h"

namespace dh {

// Days (with their fraction) from a stamp to now: negative when the clock
// went back.
float ElapsedDays(int today, int minute, int last_day, int last_minute);

// Stock after `elapsed` days of production: amount + productivity x elapsed,
// elapsed counting at most kMostStockDays and the stock at most
// kMostStockDays x productivity (and never past a 16-bit whole part). A
// negative elapsed time (the clock went back) and a productivity below 1
// produce nothing and change nothing.
inline constexpr float kMostStockDays = 10;
float Regenerate(float amount, int productivity, float elapsed);

// The working copy of a port during one visit, indexed by commodity
// (kOre ... kEquipment; entry 0 unused).
struct PortState {
  std::string name;
  std::array<float, 4> amount{};           // whole units after the update
  std::array<float, 4> amount_fraction{};  // ten-thousandths, as written back
  std::array<float, 4> productivity{};
  std::array<float, 4> max_change{};  // percent: > 0 sells, < 0 buys
  std::array<float, 4> price{};       // a unit; drifts while haggling

  // A good the port has no productivity for is not traded there, whatever
  // its percent says.
  bool Sells(Commodity c) const { return max_change[c] > 0 && productivity[c] >= 1; }
  bool Buys(Commodity c) const { return max_change[c] < 0 && productivity[c] >= 1; }
};

// The unit price a port's stock sets: the base price moved by up to
// max_change percent as the stock fills (a selling port gets cheaper, a
// buying one pays more). An untraded good costs its base price.
float StockPrice(Commodity c, float amount, int productivity, int max_change);

// Brings the port's stock up to date with the game's clock and sets its
// prices, in one locked update that also writes the new stock, fractions and
// time stamps back (the stamps even when the clock went back).
PortState UpdatePort(Game& game, int port);
// UpdatePort's work on a record the caller holds: the stock regenerated to
// the day and minute given, the prices set, and the new stock, fractions and
// stamps put into the record, which is not written.
PortState BringPortUpToDate(PortRecord& r, int today, int minute);

// The commerce report of a port beside the ship's hold contents.
void ShowCommerceReport(Game& game, const PortState& port, const PlayerRecord& ship);

// Sol's prices of the day: they follow a weekly wave of the day number.
struct SolPriceList {
  float hold = 0;     // credits a cargo hold
  float fighter = 0;  // credits a fighter
};
SolPriceList SolPrices(int day);

// The Sol commerce report with today's prices; returns the prices shown.
SolPriceList ShowSolReport(Game& game);

}  // namespace dh
