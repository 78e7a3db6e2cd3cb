// The sectors' records: warps, port and planet, garrison and counts; and
// the Cabal groups kept in the records of sectors 1 to 9.
#include <algorithm>

#include "DHCHECK/checker.h"

namespace dh::checker {
namespace {

// A sector names one planet, a planet stands in one sector. planet_sector
// keeps the first sector found naming each planet.
void CheckPlanetLink(Universe& u, Findings& found, int s, std::vector<int>& planet_sector) {
  const RecordMap& m = u.Map();
  const int planet = u.sectors[s].planet();
  // A sector without a planet holds 0 here.
  if (planet == 0) return;
  const std::string who = "sector " + N(s);
  // This test must stay first: the branches after it use the number as an index into the planets
  // and into planet_sector.
  if (!m.IsPlanet(planet)) {
    found.Left(who + ": its planet " + N(planet) + " does not exist");
  } else if (u.planets[planet].name_length() == 0) {
    found.Mend(who + ": its planet " + N(planet) + " is a free planet record", "took the free planet out of " + who,
               [&u, s, planet] {
                 // Both records are updated in one step, so the link is cut only if the sector
                 // still names this planet and the planet is still free. A planet created in that
                 // record meanwhile keeps its sector.
                 const RecordMap& now = u.Map();
                 u.data->UpdateBothAs<SectorRecord, PlanetRecord>(
                     now.Sector(s), now.Planet(planet), [planet](SectorRecord& rec, PlanetRecord& free) {
                       if (rec.planet() == planet && free.name_length() == 0) rec.set_planet(0);
                     });
               });
  } else if (planet_sector[planet] != 0) {
    // If sectors 12 and 40 both name planet 7, sector 12 is noted first and the finding is made
    // for 40. A later sector 55 would be reported against 12 as well.
    found.Left(who + ": its planet " + N(planet) + " (" + u.planets[planet].name() + ") stands in sector " +
               N(planet_sector[planet]) + " too");
  } else {
    planet_sector[planet] = s;
  }
}

void CheckSector(Universe& u, Findings& found, int s, const Counts& counts,
                 std::vector<int>& planet_sector) {
  const RecordMap& m = u.Map();
  const SectorRecord& r = u.sectors[s];
  // A function rather than a string, so that the text is put together only when asked for.
  const Name who = [s] { return "sector " + N(s); };
  for (int i = 1; i <= kWarps; ++i) {
    if (r.warp(i) != 0 && !m.IsSector(r.warp(i))) {
      // Warp 1 is shown as A, warp 3 as C.
      found.Left(who() + ": warp " + std::string(1, static_cast<char>('A' + i - 1)) + " leads to sector " +
                 N(r.warp(i)) + ", which does not exist: a move along it ends the call");
    }
  }
  if (r.port() != 0 && !m.IsPort(r.port())) {
    found.Left(who() + ": its port " + N(r.port()) + " does not exist: entering the sector ends the call");
  }
  CheckPlanetLink(u, found, s, planet_sector);
  const int owner = r.fighter_owner();
  // An owner who does not exist is either a number outside the player records or a record with no
  // player in it; only the second can pass the fighters on to a new player. Owners below 0 get no
  // finding from either branch.
  if (owner > 0 && !u.Exists(owner)) {
    found.Mend(who() + ": its " + N(r.fighters()) + " fighters belong to player " + N(owner) + ", who does not exist" +
                   (m.IsPlayer(owner) ? ", and the next new player given record " + N(owner) + " takes them" : ""),
               "removed the fighters of " + who(), [&u, s, owner] {
                 // Owner and fighters are cleared together: fighters left behind with owner 0
                 // would be the next branch's finding.
                 u.data->UpdateSector(s, [owner](SectorRecord& rec) {
                   if (rec.fighter_owner() != owner) return;
                   rec.set_fighter_owner(0);
                   rec.set_fighters(0);
                 });
               });
  } else if (owner == 0 && r.fighters() > 0) {
    found.Left(who() + ": its " + N(r.fighters()) +
               " fighters belong to no one (owner 0), so the game takes them for the Cabal's (give them an owner or "
               "remove them in the editor)");
  }
  Negatives(u, found, who, m.Sector(s), r.raw, counts);
}

// Cabal group g is kept in the record of sector g.
void CheckCabalGroup(Universe& u, Findings& found, int g) {
  const RecordMap& m = u.Map();
  const std::string group = "Cabal group " + N(g);
  const int location = u.sectors[g].cabal_location();
  // A location of 0 means the group does not exist, which is also how the mend disbands it.
  if (location != 0 && !m.IsSector(location)) {
    found.Mend(group + ": stands in sector " + N(location) + ", which does not exist", "disbanded " + group,
               [&u, g, location] {
                 u.data->UpdateSector(g, [location](SectorRecord& rec) {
                   if (rec.cabal_location() == location) rec.set_cabal_location(0);
                 });
               });
  }
  // The goal is checked whatever the location was. The two mends write different fields of the
  // same record, so neither undoes the other.
  const int goal = u.sectors[g].cabal_goal();
  if (goal != 0 && !m.IsSector(goal)) {
    found.Mend(group + ": heads for sector " + N(goal) + ", which does not exist", "cleared the goal of " + group,
               [&u, g, goal] {
                 u.data->UpdateSector(g, [goal](SectorRecord& rec) {
                   if (rec.cabal_goal() == goal) rec.set_cabal_goal(0);
                 });
               });
  }
}

}  // namespace

void CheckSectors(Universe& u, Findings& found) {
  const RecordMap& m = u.Map();
  const Counts counts(SectorRecord::Slots(), {"fighters"});
  // Planets are numbered from 1, hence one entry more than there are planets; 0 means that no
  // sector has named the planet yet.
  std::vector<int> planet_sector(static_cast<std::size_t>(m.planets()) + 1, 0);
  // The sectors share planet_sector and are taken in rising order, so the lowest sector naming a
  // planet counts as its place.
  for (int s = 1; s <= m.sectors(); ++s) CheckSector(u, found, s, counts, planet_sector);
  // A universe may have fewer sectors than there are groups: with 5 sectors only groups 1 to 5
  // have a record to read.
  for (int g = 1; g <= std::min(kCabalGroups, m.sectors()); ++g) CheckCabalGroup(u, found, g);
}

}  // namespace dh::checker
