#include "DH2SUB/planet_stock.h"

#include <algorithm>

#include "DH2SUB/port_stock.h"
#include "DH2SUB/utility.h"
#include "store/num.h"

namespace dh {
namespace {

// A planet's good after `elapsed` days: by the ports' rule, except that the
// cap of ten days' production holds for every productivity, so a good the
// planet makes none of (a productivity below 1) keeps none.
float Produce(float amount, int productivity, float elapsed) {
  if (productivity < 1) return 0;
  return Regenerate(amount, productivity, elapsed);
}

}  // namespace

PlanetRecord UpdatePlanet(Game& game, int planet) {
  const DateTime now = game.clock.Now();
  const int today = DayNumber(now, game.Data().settings().start_year());
  const int minute = MinuteOfDay(now);
  PlanetRecord written;
  game.Data().UpdatePlanet(planet, [&](PlanetRecord& r) {
    // A clock set back counts as no time gone by: nothing is made, but a
    // stock above ten days' production is still cut to it.
    const float elapsed = std::max(0.0f, ElapsedDays(today, minute, r.last_update_day(), r.last_update_minute()));
    for (const Commodity c : kPlanetGoods) r.set_stock(c, Produce(r.stock(c), r.productivity(c), elapsed));
    r.set_last_update_day(today);
    r.set_last_update_minute(minute);
    written = r;
  });
  return written;
}

PlanetRecord ShowPlanetReport(Game& game, int planet, const PlayerRecord& ship) {
  Terminal& term = game.term;
  const PlanetRecord p = UpdatePlanet(game, planet);
  term.ShowLine("");
  term.ShowLine("Planet: " + p.name());
  term.Color(kMagenta);
  term.ShowLine(" Item      Prod.  Amount   on hand");
  term.Color(kWhite);
  term.ShowLine(" ====      =====  ======  ========");
  for (const Commodity c : kPlanetGoods) {
    if (c == kQuarks) term.ShowLine("");
    const int carried = c == kQuarks ? ship.quarks() : ship.cargo(c);
    term.Color(c);
    term.ShowLine(std::string(InfoOf(c).display_name) + RightJustified(Num(p.productivity(c)), 5) +
                  RightJustified(Num(p.amount(c)), 8) + RightJustified(Num(carried), 8));
  }
  term.Color(kMagenta);
  term.NewLineFirst = 1;
  term.ShowLine("You have [" + Num(ship.empty_holds()) + " ] free cargo holds.");
  return p;
}

}  // namespace dh
