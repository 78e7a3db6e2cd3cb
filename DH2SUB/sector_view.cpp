#include "DH2SUB/sector_view.h"

#include <map>
#include <vector>

#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "store/num.h"

namespace dh {
namespace {

// "  Team [" + the team number without its blank + "]", or nothing.
std::string TeamTag(const PlayerRecord& p) {
  return p.on_team() == 1 ? "  Team [" + Num(p.team()).substr(1) + "]" : "";
}

void ShowOtherShips(Game& game, const OccupantList& ships) {
  Terminal& term = game.term;
  // Each ship as it was seen. The cloaked ones are worn down in one update
  // of their records, and the screen is written after they are free again,
  // so a slow caller never keeps another node waiting. A ship the list's
  // view found uncloaked is seen as it found it: lowering a cloaking of 0
  // changes nothing to write.
  std::map<int, PlayerRecord> seen;
  for (const OccupantCell& c : ships.cells) {
    if (c.player != game.PlayerRec && c.player != 0) seen.emplace(c.player, c.record);
  }
  std::vector<int> cloaked;
  for (const auto& [other, record] : seen) {
    if (record.cloaking() != 0) cloaked.push_back(other);
  }
  game.Data().UpdatePlayers(cloaked, [&](int other, PlayerRecord& p) {
    const auto ship = seen.find(other);
    if (ship == seen.end() || ship->second.cloaking() == 0) return;  // a record between them
    ship->second = p;
    p.set_cloaking(p.cloaking() < 10 ? 0 : p.cloaking() - 10);
  });
  term.Color(kWhite);
  term.ShowText("Other Ships: ");
  bool shown = false;
  for (const OccupantCell& c : ships.cells) {
    const int other = c.player;
    if (other == game.PlayerRec || other == 0) continue;
    const PlayerRecord& seen_ship = seen.at(other);
    if (seen_ship.cloaking() >= 10) continue;
    term.ShowLine("");
    term.Color(kGreen);
    term.Bright();
    term.NewLineFirst = 1;
    term.ShowText("   " + seen_ship.name() + TeamTag(seen_ship) + " with [" + Num(seen_ship.fighters()) +
                  " ] fighters");
    shown = true;
  }
  if (shown) {
    term.ShowLine("");
  } else {
    term.Color(kWhite);
    term.ShowLine("None");
  }
}

void ShowSectorFighters(Game& game, const SectorRecord& sector) {
  Terminal& term = game.term;
  term.Color(kGreen);
  term.ShowText("Fighters in sector:");
  const std::string count = Num(sector.fighters());
  const int owner = sector.fighter_owner();
  // Owner 0 counts as the Cabal as well as -1.
  if (owner < 1) {
    term.ShowLine(count + " (Cabal)");
  } else if (owner == game.PlayerRec) {
    term.ShowLine(count + " (yours)");
  } else {
    // An owner beyond the player records (a damaged file) has no name to show.
    const bool known = game.Map().IsPlayer(owner);
    const PlayerRecord p = known ? game.Data().ReadPlayer(owner) : PlayerRecord();
    // The number keeps its leading blank here, so team 4 reads "[ 4]", unlike the "[4]" of
    // TeamTag.
    const std::string team = known && p.on_team() == 1 ? "  Team [" + Num(p.team()) + "]" : "";
    term.NewLineFirst = 1;
    term.ShowLine(count + " (belong to " + (known ? p.name() : UnknownPlayer(owner)) + team + ")");
  }
}

}  // namespace

void ShowSector(Game& game) { ShowSector(game, ViewSector(game)); }

void ShowSector(Game& game, const SectorView& view) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  if (ShipLostMeanwhile(game, view.me)) return;  // the prompt that follows ends the call
  game.CurrentSector = view.me.sector();
  const SectorRecord& sector = view.sector;
  term.ShowLine("");
  term.Color(kGreen);
  term.ShowLine("Sector:" + Num(game.CurrentSector));
  if (sector.port() != 0) {
    // A number that names no port is refused here, after the sector's line.
    const PortRecord port = view.port ? *view.port : data.ReadPort(sector.port());
    term.Color(kBlue);
    term.ShowText("Ports: ");
    term.Color(kBrown);
    term.ShowLine(port.name() + ", class" + Num(port.port_class()));
  }
  if (sector.planet() != 0) {
    const PlanetRecord planet = view.planet ? *view.planet : data.ReadPlanet(sector.planet());
    term.Color(kMagenta);
    term.ShowText("Planet: ");
    term.Color(kCyan);
    term.ShowLine(planet.name());
  }
  ShowOtherShips(game, view.ships);
  if (sector.fighters() != 0) ShowSectorFighters(game, sector);
  ShowWarpList(game, "Warps lead to:", kWhite, kCyan);
  term.Color(kMagenta);
  term.NewLineFirst = 1;
  term.ShowLine("You have [" + Num(game.TurnsLeft) + " ] turns left.");
}

void ShowWarpList(Game& game, const std::string& label, int label_color, int warp_color) {
  Terminal& term = game.term;
  term.Color(label_color);
  term.ShowText(label);
  bool first = true;
  for (int i = 1; i <= kWarps; ++i) {
    if (game.WarpList[i] == 0) continue;
    term.Color(warp_color);
    term.ShowText((first ? "" : ",") + Num(game.WarpList[i]));
    first = false;
  }
  term.ShowLine("");
}

void ShowShipInfo(Game& game) {
  Terminal& term = game.term;
  const PlayerRecord p = game.Data().ReadPlayer(game.PlayerRec);
  term.ShowLine("");
  term.Color(kGreen);
  term.ShowText("Name: " + p.name());
  if (p.on_team() == 1) {
    // The team goes on a line of its own; the other branch only ends the name's line.
    term.NewLineFirst = 1;
    term.ShowLine("   Team [" + Num(p.team()).substr(1) + "]");
  } else {
    term.ShowLine("");
  }
  term.Color(kCyan);
  term.ShowText("Sector:" + Num(p.sector()));
  term.Color(kBrown);
  // Taken from the player's record, whereas ShowSector prints game.TurnsLeft.
  term.ShowLine("   Turns left: " + Num(p.turns_left()));
  term.Color(kMagenta);
  term.ShowLine("Fighters:" + Num(p.fighters()));
  term.Color(kBlue);
  term.ShowLine("Cargo Holds:" + Num(p.holds()));
  term.ShowLine("  Ore:" + Num(p.ore()) + "   Org:" + Num(p.organics()) + "   Eqp:" + Num(p.equipment()));
  term.Color(kWhite);
  term.ShowLine("Credits:" + Num(p.credits()) + " ");
  term.Color(kRed);
  term.ShowLine("Ground Troops:" + Num(p.ground_troops()));
  term.Color(kMagenta);
  term.ShowLine("** Power Levels **");
  term.Color(kGreen);
  term.ShowText("  Quarks:" + Num(p.quarks()) + "   ");
  term.Color(kBrown);
  term.ShowText("Cloaking:" + Num(p.cloaking()) + "   ");
  term.Color(kBlue);
  term.ShowLine("Shields:" + Num(p.shields()));
}

}  // namespace dh
