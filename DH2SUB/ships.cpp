/*
 * Keeps the ships of a sector as a linked list threaded through the player records, and places,
 * moves, kills, refits and deletes ships on top of it. A sector record names the first cell; a
 * cell is a player record that holds a ship's number and the next cell, and the ship need not be
 * the player whose record it is. Readers walk a list under kOccupantListGuard, and changes hold it
 * exclusive. A walk that meets damage leads to a rebuild of all lists from the players' sectors. A
 * ship has to leave its list before its sector changes, because the list is found through that
 * sector.
 */
#include "DH2SUB/ships.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/radio.h"
#include "DH2SUB/utility.h"
#include "store/message_files.h"
#include "store/num.h"

namespace dh {
namespace {

// Sectors guarded by the player lose their fighters.
void ClearFightersOf(Game& game, int player) {
  DataFile& data = game.Data();
  const std::vector<SectorRecord> sectors = data.ReadSectors();
  std::vector<int> guarded;
  for (int s = 1; s <= data.map().sectors(); ++s) {
    if (sectors[s - 1].fighter_owner() == player) guarded.push_back(s);
  }
  // The owner is tested again because the first read held no lock up to here: a sector that
  // changed hands in between keeps its fighters.
  data.UpdateSectors(guarded, [&](int, SectorRecord& rec) {
    if (rec.fighter_owner() != player) return;
    rec.set_fighter_owner(0);
    rec.set_fighters(0);
  });
}

// Planets whose troops the player owned are left without an owner.
void ClearPlanetsOf(DataFile& data, int player) {
  const RecordMap& m = data.map();
  // Without planets the range below would run from Planet(1) back to Planet(0).
  if (m.planets() == 0) return;
  const std::vector<PlanetRecord> planets = data.ReadRangeAs<PlanetRecord>(m.Planet(1), m.Planet(m.planets()));
  // Holds record numbers, not planet numbers, as UpdateEachAs addresses the file by record.
  std::vector<int> owned;
  for (int k = 1; k <= m.planets(); ++k) {
    if (planets[k - 1].owner() == player) owned.push_back(m.Planet(k));
  }
  data.UpdateEachAs<PlanetRecord>(owned, [&](int, PlanetRecord& rec) {
    if (rec.owner() == player) rec.set_owner(0);
  });
}

// Frees a list cell and returns the cell that followed it.
int FreeCell(DataFile& data, int cell) {
  // The link is fetched in the same update that clears it. Until the caller joins it to the cell
  // before or to the sector, the list still leads to a free cell, which a walk reports as damage;
  // the exclusive guard keeps readers out meanwhile.
  int next = 0;
  data.UpdatePlayer(cell, [&](PlayerRecord& rec) {
    next = rec.occupant_next();
    rec.set_occupant_player(0);
    rec.set_occupant_next(0);
  });
  return next;
}

// A list walked up to its end or its first damage.
struct Walk {
  // Holds the cells that passed before the damage, so it may be a usable part of the list.
  OccupantList list;
  std::string damage;  // what is wrong where the walk stopped; empty: nothing
};

// Sector s's list as it stands, read under a lock the caller holds over the
// player records and the sector's, and kOccupantListGuard, shared or
// exclusive.
Walk WalkHeld(DataFile& data, int s) {
  const RecordMap& m = data.map();
  Walk walk;
  if (!m.IsSector(s)) return walk;
  const std::size_t cells = static_cast<std::size_t>(m.last_player_record) + 1;
  // Indexed by record number, hence the size of the last player record plus one. Marking cells
  // ends a list that loops; marking ships catches one listed in two cells.
  std::vector<bool> cell_seen(cells), ship_seen(cells);
  int prev = 0;
  for (int cell = data.ReadHeldAs<SectorRecord>(m.Sector(s)).occupants(); cell != 0;) {
    // Num brings its own leading blank, so a cell 3 that points to itself gives "goes from cell 3
    // to cell 3 again".
    const std::string at = (prev == 0 ? "starts at cell" : "goes from cell" + Num(prev) + " to cell") + Num(cell);
    // Has to come before cell_seen is indexed, since a damaged link can hold a number outside the
    // vector. The test of ship below does the same for ship_seen.
    if (!m.IsPlayer(cell)) {
      walk.damage = at + ", which is no player record";
      break;
    }
    if (cell_seen[cell]) {
      walk.damage = at + " again";
      break;
    }
    cell_seen[cell] = true;
    const PlayerRecord node = data.ReadHeldAs<PlayerRecord>(m.Player(cell));
    const int ship = node.occupant_player();
    const std::string holds = "holds cell" + Num(cell);
    if (ship == 0) {
      walk.damage = holds + ", which is free";
      break;
    }
    if (!m.IsPlayer(ship)) {
      walk.damage = holds + " for record" + Num(ship) + ", which is no player";
      break;
    }
    if (ship_seen[ship]) {
      walk.damage = "lists player" + Num(ship) + " twice";
      break;
    }
    ship_seen[ship] = true;
    // With occupants 3, cell 3 holding ship 5 and next 7, and cell 7 holding ship 2 and next 0,
    // the list is ship 5 and then ship 2. A ship in its own cell saves the second read.
    const PlayerRecord owner = ship == cell ? node : data.ReadHeldAs<PlayerRecord>(m.Player(ship));
    if (owner.empty() || owner.sector() != s) {
      walk.damage = holds + " for player" + Num(ship) + ", whose ship is not in this sector";
      break;
    }
    walk.list.cells.push_back({cell, ship, owner});
    prev = cell;
    cell = node.occupant_next();
  }
  return walk;
}

// The same under one shared lock of its own over those records.
Walk WalkList(DataFile& data, int s) {
  if (!data.map().IsSector(s)) return {};
  // One range from the first player record through the sector's covers everything WalkHeld reads.
  // The number is checked first because it sets the end of that range.
  const RecordFile::Lock view(data.file(), 2, data.map().Sector(s), RecordFile::Access::kShared);
  return WalkHeld(data, s);
}

// Sector s's list as walked; one the walk found damaged, after every list
// is rebuilt from the players' sectors (the sysop log says so). The caller
// holds kOccupantListGuard exclusive.
OccupantList Sound(Game& game, int s, Walk walk) {
  DataFile& data = game.Data();
  if (walk.damage.empty()) return std::move(walk.list);
  RebuildOccupantLists(data);
  LogSysop(game, StampText(game.clock.Now()) + " The occupant list of sector" + Num(s) + " " + walk.damage +
                     ": every occupant list rebuilt from the players' sectors");
  // The second walk is not checked again: should damage turn up once more, the part before it is
  // returned and no further rebuild starts.
  return WalkList(data, s).list;
}

// ReadOccupants for a caller that holds kOccupantListGuard exclusive.
OccupantList ListedShips(Game& game, int s) { return Sound(game, s, WalkList(game.Data(), s)); }

// A list a reader found damaged, mended under the guard taken exclusive,
// from the lists as they stand by then: another node may have mended them
// first.
OccupantList Mended(Game& game, int s) {
  const RecordFile::Guard guard(game.Data().file(), kOccupantListGuard);
  return ListedShips(game, s);
}

// PlaceShip under kOccupantListGuard, which the caller holds exclusive:
// false when no cell is free.
bool PlaceHeld(Game& game, int player) {
  DataFile& data = game.Data();
  const int s = data.ReadPlayer(player).sector();
  // A ship in no sector, such as a destroyed one with sector 0, needs no cell, so this counts as
  // success.
  if (!data.map().IsSector(s)) return true;
  const int cell = FirstFreeCell(data);
  if (cell == 0) return false;
  int head = 0;
  data.UpdateSector(s, [&](SectorRecord& rec) {
    // The new ship goes to the front: with occupants 7 and free cell 3, the sector gets 3 and cell
    // 3 leads on to 7. A head that already names the free cell is dropped, or the cell would point
    // to itself.
    head = rec.occupants() == cell ? 0 : rec.occupants();
    rec.set_occupants(cell);
  });
  data.UpdatePlayer(cell, [&](PlayerRecord& rec) {
    rec.set_occupant_next(head);
    rec.set_occupant_player(player);
  });
  return true;
}

// What PlaceShip logs and shows when no cell is free, once the guard is let go.
bool NoRoom(Game& game) {
  const std::string text = "ERROR IN PLACING PEOPLE IN SECTOR - NOT ENOUGH ROOM!, ADD.P SUB";
  LogSysop(game, text);
  PrintLine(game, text);
  // True is the failure result that PlaceShip and RelistShip pass on.
  return true;
}

// RemoveShip under kOccupantListGuard, which the caller holds exclusive.
void RemoveHeld(Game& game, int player) {
  DataFile& data = game.Data();
  // The ship's sector and that sector's list, read under one lock.
  int s = 0;
  Walk walk;
  {
    // The ship's sector is not known until its record is read, so the lock spans all sector
    // records. Sector and list then come from the same moment.
    const RecordFile::Lock view(data.file(), 2, data.map().last_sector_record, RecordFile::Access::kShared);
    s = data.ReadHeldAs<PlayerRecord>(data.map().Player(player)).sector();
    walk = WalkHeld(data, s);
  }
  // After a rebuild the cells may differ from those first walked, so the removal works from the
  // list Sound returns.
  const OccupantList list = Sound(game, s, std::move(walk));
  for (std::size_t i = 0; i < list.cells.size(); ++i) {
    if (list.cells[i].player != player) continue;
    // With cells 3, 7 and 4, removing the ship in 7 frees that cell and makes 3 lead to 4;
    // removing the first makes its follower the sector's head. A ship that is not listed changes
    // nothing.
    const int next = FreeCell(data, list.cells[i].cell);
    if (i == 0) {
      data.UpdateSector(s, [&](SectorRecord& rec) { rec.set_occupants(next); });
    } else {
      data.UpdatePlayer(list.cells[i - 1].cell, [&](PlayerRecord& cell) { cell.set_occupant_next(next); });
    }
    return;
  }
}

}  // namespace

OccupantList ReadOccupants(Game& game, int sector) {
  {
    // The shared guard ends with this block, before Mended asks for the exclusive one.
    const RecordFile::Guard guard(game.Data().file(), kOccupantListGuard, RecordFile::Access::kShared);
    Walk walk = WalkList(game.Data(), sector);
    if (walk.damage.empty()) return std::move(walk.list);
  }
  return Mended(game, sector);
}

SectorView ViewSector(Game& game) {
  DataFile& data = game.Data();
  const RecordMap& m = data.map();
  SectorView view;
  Walk walk;
  {
    // One lock over the guard and the records through the last planet makes ship, sector, port,
    // planet and list agree with one another.
    const RecordFile::Lock held(data.file(), kOccupantListGuard, 2, m.last_planet_record);
    view.me = data.ReadHeldAs<PlayerRecord>(m.Player(game.PlayerRec));
    // Only me is filled in then; ShowSector makes the same test on it before using the rest.
    if (ShipLostMeanwhile(game, view.me)) return view;
    view.sector = data.ReadHeldAs<SectorRecord>(m.Sector(view.me.sector()));
    const int port = view.sector.port(), planet = view.sector.planet();
    // A number that names no port or planet leaves the field empty, and ShowSector then reads the
    // record itself.
    if (m.IsPort(port)) view.port = data.ReadHeldAs<PortRecord>(m.Port(port));
    if (m.IsPlanet(planet)) view.planet = data.ReadHeldAs<PlanetRecord>(m.Planet(planet));
    walk = WalkHeld(data, view.me.sector());
  }
  // Runs after the lock is released, since Mended takes the guard on its own. A mended list may
  // therefore be newer than the rest of the view.
  view.ships = walk.damage.empty() ? std::move(walk.list) : Mended(game, view.me.sector());
  return view;
}

// Gives 0 when no cell is free. The answer holds only as long as the caller keeps the guard, for
// another node could take the cell.
int FirstFreeCell(DataFile& data) {
  return data.ScanPlayers(2, [](int, const PlayerRecord& c) { return c.occupant_player() == 0; });
}

bool PlaceShip(Game& game, int player) {
  {
    RecordFile::Guard guard(game.Data().file(), kOccupantListGuard);
    // The senses are opposite: PlaceHeld returns true for placed, PlaceShip true for no room.
    // NoRoom runs after the block so that logging and screen output don't hold up other nodes.
    if (PlaceHeld(game, player)) return false;
  }
  return NoRoom(game);
}

// Call it while the player's record still names the sector he is listed in; the record's sector is
// left as it is.
void RemoveShip(Game& game, int player) {
  RecordFile::Guard guard(game.Data().file(), kOccupantListGuard);
  RemoveHeld(game, player);
}

// Takes the ship off, applies change and lists it again under one guard, so a reader of the lists
// never meets the ship between two sectors. The removal uses the old sector and the placing the
// new one that change may have set. If no cell is free the result is true, and the change stays
// written.
bool RelistShip(Game& game, int player, const std::function<void(PlayerRecord&)>& change) {
  {
    RecordFile::Guard guard(game.Data().file(), kOccupantListGuard);
    RemoveHeld(game, player);
    game.Data().UpdatePlayer(player, change);
    if (PlaceHeld(game, player)) return false;
  }
  return NoRoom(game);
}

std::optional<PlayerRecord> CallerShip(Game& game) {
  const PlayerRecord me = game.Data().ReadPlayer(game.PlayerRec);
  if (ToldShipLost(game, me)) return std::nullopt;
  return me;
}

bool ToldShipLost(Game& game, const PlayerRecord& me) {
  if (!ShipLostMeanwhile(game, me)) return false;
  // The death is told only if the record still bears the caller's name. One that was deleted or
  // given to a newcomer meanwhile says nothing about how this caller died.
  if (me.name() == game.PlayerName) ReportDeath(game, me.killed_by());
  return true;
}

// Not a silent test: through ToldShipLost it also shows the caller how he died.
bool CallerShipLost(Game& game) { return !CallerShip(game); }

void ReportDeath(Game& game, int killer) {
  Terminal& term = game.term;
  if (killer == kDeletedPlayer) {
    term.ShowLine("You have been killed by a deleted player.");
  } else if (killer == kCabal) {
    term.Color(kMagenta);
    term.NewLineFirst = 1;
    term.ShowLine("You have been killed by the <Cabal!>");
  } else if (killer == game.PlayerRec) {
    term.ShowLine("");
    term.Color(kBlue);
    term.ShowLine("You managed to kill yourself on your last time on.");
  } else if (game.Map().IsPlayer(killer)) {
    term.ShowNotice("<" + game.Data().ReadPlayer(killer).name() + "> destroyed your ship!");
  }
}

void KillPlayer(Game& game, int quiet, int victim, int killer) {
  DataFile& data = game.Data();
  // Goes first, because the update below sets the sector to 0 and the list could no longer be
  // found.
  RemoveShip(game, victim);
  ClearFightersOf(game, victim);
  std::string victim_name;
  data.UpdatePlayer(victim, [&](PlayerRecord& rec) {
    rec.set_killed_by(killer);
    rec.set_sector(0);
    victim_name = rec.name();
  });
  // Past this point the killer's record is read for his name, so a killer who is no player calls
  // for quiet 1.
  if (quiet == 1) return;
  LogSysop(game, "  -  " + data.ReadPlayer(killer).name() + " killed " + victim_name);
}

bool InitialiseShip(Game& game, int day, int player) {
  DataFile& data = game.Data();
  PrintLine(game, " ");
  PrintLine(game, "Your ship is being initialized.");
  RemoveShip(game, player);
  // The settings are read afresh from record 1, but the turns per day are those the open data file
  // already holds.
  GameSettings settings = data.ReadAs<GameSettings>(1);
  settings.set_turns_per_day(data.settings().turns_per_day());
  // NewShipFields leaves the sector alone, so PlaceShip lists the ship in whatever sector the
  // record names, or nowhere if it names none.
  data.UpdatePlayer(player, [&](PlayerRecord& rec) { NewShipFields(rec, settings, day); });
  return PlaceShip(game, player);
}

void NewShipFields(PlayerRecord& rec, const GameSettings& settings, int day) {
  rec.set_last_day_on(day);
  rec.set_killed_by(0);
  rec.set_turns_left(settings.turns_per_day());
  rec.set_fighters(settings.initial_fighters());
  rec.set_holds(settings.initial_holds());
  for (const Commodity c : kTradeGoods) rec.set_cargo(c, 0);
  rec.set_shields(0);
  rec.set_credits(static_cast<float>(settings.initial_credits()));
}

std::optional<std::string> DeletePlayer(Game& game, int player, const std::string& name) {
  DataFile& data = game.Data();
  const PlayerRecord shown = data.ReadPlayer(player);
  // The name guards against a record that was freed or passed to someone else since the caller
  // chose it.
  if (shown.empty() || shown.name() != name) return std::nullopt;
  // What the player owns outside his record goes first, while the record
  // still holds him: a newcomer given the freed record starts with nothing.
  ClearFightersOf(game, player);
  ClearPlanetsOf(data, player);

  const PlayerRecord before = data.ReadPlayer(player);
  if (before.on_team() == 1) {
    data.ReadSettings();  // another node may have added teams since the file was opened
    if (data.map().IsTeam(before.team())) {
      data.UpdateTeam(before.team(), [](TeamRecord& team) {
        // The last member leaving takes the count from 1 to 0, which dissolves the team.
        team.set_members(team.members() - 1);
        if (team.members() < 1) team.Dissolve();
      });
    } else {
      LogSysop(game, StampText(game.clock.Now()) + " " + before.name() + " is on team" + Num(before.team()) +
                         ", which does not exist: no team changed");
    }
    // Cleared at once, so that a deletion broken off later and started again doesn't count him out
    // of the team twice.
    data.UpdatePlayer(player, [](PlayerRecord& rec) { rec.set_on_team(0); });
  }

  // Put together now, while the record still holds the name.
  const std::string message = "Deleting " + data.ReadPlayer(player).name() + "...";
  RemoveShip(game, player);

  // The occupant fields are left untouched, since this record may be serving as the list cell of
  // another ship.
  data.UpdatePlayer(player, [](PlayerRecord& rec) {
    rec.set_turns_left(0);
    rec.set_on_team(0);
    rec.set_sector(0);
    rec.set_fighters(0);
    rec.set_holds(0);
    rec.set_ore(0);
    rec.set_organics(0);
    rec.set_equipment(0);
    rec.set_name_length(0);
    rec.set_last_sector(0);
    rec.set_team(0);
    rec.set_credits(0);
  });

  {
    EventFile events(game.retry, game.clock);
    RecordFile::Guard guard(events.file(), kEventFileGuard);
    events.Update(1, [](EventMessage& h) { h.type = 0; });
    // Record 1 is the header, and its recipient field gives the last record of the range. Messages
    // to the player are blanked except for var_c. Those telling others that he destroyed their
    // fighters get kDeletedPlayer, or his number would later point to a newcomer.
    events.UpdateRange(2, events.Read(1).recipient, [&](int, EventMessage& m) {
      if (m.recipient == player) m = EventMessage{0, 0, 0, 0, m.var_c};
      if (m.type == kFightersDestroyed && m.var_a == player) m.var_a = kDeletedPlayer;
    });
  }

  {
    RadioFile radio(game.retry, game.clock);
    RecordFile::Guard guard(radio.file(), kRadioFileGuard);
    // Here the header's active field gives the last record of the range.
    radio.UpdateRange(2, radio.Read(1).active, [&](int, RadioMessage& m) {
      if (m.to == player) m.active = 0;
    });
  }

  std::vector<int> victims;
  data.ScanPlayers(2, [&](int p, const PlayerRecord& rec) {
    if (rec.killed_by() == player) victims.push_back(p);
    // Returning false keeps the scan going to the last record, so it gathers all his victims.
    return false;
  });
  data.UpdatePlayers(victims, [&](int, PlayerRecord& rec) {
    // ReportDeath then speaks of a deleted player and not of whoever gets the record next.
    if (rec.killed_by() == player) rec.set_killed_by(kDeletedPlayer);
  });
  // Shown once the deletion is complete: a link that breaks on this line
  // leaves no half-deleted player.
  PrintLine(game, message);
  return message;
}

// Works from the players' sectors alone and gives each listed ship the cell in its own record. The
// caller holds the guard exclusive, as the lists don't fit together between the two updates.
void RebuildOccupantLists(DataFile& data) {
  const RecordMap& m = data.map();
  std::vector<int> head(static_cast<std::size_t>(m.sectors()) + 1, 0);
  std::vector<int> ship(static_cast<std::size_t>(m.last_player_record) + 1, 0);
  std::vector<int> next(static_cast<std::size_t>(m.last_player_record) + 1, 0);
  const std::vector<PlayerRecord> players = data.ReadRangeAs<PlayerRecord>(2, m.last_player_record);
  // Counting down while adding at the front leaves the lists in ascending order: for players 3, 5
  // and 8 in one sector the head becomes 8, then 5, then 3, and the links run 3, 5, 8.
  for (int p = m.last_player_record; p >= 2; --p) {
    const PlayerRecord& rec = players[static_cast<std::size_t>(p - 2)];
    if (rec.empty() || !m.IsSector(rec.sector())) continue;
    ship[p] = p;
    next[p] = head[rec.sector()];
    head[rec.sector()] = p;
  }
  // Cells that are already right are not written. A record without a listed ship should hold 0 in
  // both fields, which also frees cells left over from the damage.
  std::vector<int> changed_cells;
  for (int p = 2; p <= m.last_player_record; ++p) {
    const PlayerRecord& cell = players[static_cast<std::size_t>(p - 2)];
    if (cell.occupant_player() != ship[p] || cell.occupant_next() != next[p]) changed_cells.push_back(p);
  }
  data.UpdatePlayers(changed_cells, [&](int p, PlayerRecord& rec) {
    rec.set_occupant_player(ship[p]);
    rec.set_occupant_next(next[p]);
  });
  const std::vector<SectorRecord> sectors = data.ReadSectors();
  std::vector<int> changed_heads;
  for (int s = 1; s <= m.sectors(); ++s) {
    if (sectors[static_cast<std::size_t>(s - 1)].occupants() != head[s]) changed_heads.push_back(s);
  }
  // A sector without ships gets head 0.
  data.UpdateSectors(changed_heads, [&](int s, SectorRecord& rec) { rec.set_occupants(head[s]); });
}

}  // namespace dh
