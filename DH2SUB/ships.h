#pragma once
// Ships in sectors (the occupant lists), deaths, new ships and deletions.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DH2SUB/game.h"

namespace dh {

// One cell of a sector's occupant list: the player record lent as the cell,
// and the ship it stands for, with that ship's record as the list was read.
struct OccupantCell {
  int cell = 0;
  int player = 0;
  PlayerRecord record;
};

// A sector's occupant list, first cell to last.
struct OccupantList {
  std::vector<OccupantCell> cells;
};
// The ships listed in sector s (none for a number that is no sector), read
// under kOccupantListGuard taken shared, which the caller must not hold, and
// one shared lock over the player records and the sector's: any number of
// nodes read lists at once, and the list and its ships are one view. A
// damaged list is not followed past the damage (a cell that is no player
// record, comes round again or is free; a ship that is no player, is listed
// twice or is not in this sector): under the guard taken exclusive, every
// list is rebuilt from the players' sectors, the sysop log gets a line, and
// the sector's list as rebuilt is returned.
OccupantList ReadOccupants(Game& game, int sector);
// The caller's ship, the sector it stands in, its port and planet and that
// sector's ships, read as one view: the list under its guard taken shared,
// all of them under one shared lock over the players, sectors, ports and
// planets (a damaged list is mended as ReadOccupants mends it). For a ship
// lost meanwhile only `me` is read.
struct SectorView {
  PlayerRecord me;
  SectorRecord sector;
  // The sector's port and planet, when it names one of the universe's.
  std::optional<PortRecord> port;
  std::optional<PlanetRecord> planet;
  OccupantList ships;
};
SectorView ViewSector(Game& game);

// True when the record as read no longer holds the caller's ship in play:
// it no longer holds the player who logged on (the sysop deleted him, and a
// newcomer may have been given the record since), or the ship was destroyed
// (its sector 0, killed_by set) on another node while he plays, by the Cabal
// in a maintenance run another caller started or by an attacker. His call
// then leaves, and nothing more is done with the record.
inline bool ShipLostMeanwhile(const Game& game, const PlayerRecord& me) {
  return me.name() != game.PlayerName || me.sector() == 0 || me.killed_by() != 0;
}
// True when the ship no longer stands in the sector its owner acts in: lost,
// or moved by the sysop, on another node meanwhile. What he chose there is
// not carried out; Arrive ends the call or shows where he stands.
inline bool ShipGoneFrom(const Game& game, const PlayerRecord& me) {
  return ShipLostMeanwhile(game, me) || me.sector() != game.CurrentSector;
}
// Reads the caller's record: his ship as stored, or nothing when it was lost
// meanwhile, and he is then told of his death as his next log-on would tell
// him (nothing when the record is no longer his). His call ends next.
std::optional<PlayerRecord> CallerShip(Game& game);
// The same for a caller that needs only to know: true when it was lost.
bool CallerShipLost(Game& game);
// The same for the caller's record as read by the caller: true when it holds
// his ship lost meanwhile, and he is then told as CallerShip tells him.
bool ToldShipLost(Game& game, const PlayerRecord& me);
// The log-on's word of a ship destroyed by `killer` (killed_by as stored).
void ReportDeath(Game& game, int killer);
// The before_command of the game's menus (DH2SUB/menu.h): LeaveGame once the
// caller's ship is lost, for a key read while it was.
template <class Next>
std::optional<Next> LeaveIfShipLost(Game& game) {
  if (CallerShipLost(game)) return Next::LeaveGame;
  return std::nullopt;
}

// The list cell PlaceShip takes next: the first player record whose cell is
// free; 0 when every cell is in use.
int FirstFreeCell(DataFile& data);
// Puts the player's ship first in the list of its sector; a ship in no
// sector (sector 0, negative or past the last) is placed nowhere. True =
// failed (no free cell: logged and shown, nothing changed).
bool PlaceShip(Game& game, int player);
// Takes the player's ship out of its sector's list, walked as
// ReadOccupants walks it; a ship in no sector is in no list.
void RemoveShip(Game& game, int player);
// RemoveShip, then the player's record changed by `change` (its sector,
// say), then PlaceShip, as one change of the lists: no reader sees them
// between. True = failed as PlaceShip fails.
bool RelistShip(Game& game, int player, const std::function<void(PlayerRecord&)>& change);
// killer: a player record, the victim himself, or -1 the Cabal. quiet = 1
// writes no sysop-log line.
void KillPlayer(Game& game, int quiet, int victim, int killer);
// Rebuilds the ship for a new start on the given day. True = failed.
bool InitialiseShip(Game& game, int day, int player);
// The fields of a new ship, as InitialiseShip sets them (the ship is placed
// in no sector by this).
void NewShipFields(PlayerRecord& rec, const GameSettings& settings, int day);
// Removes the player from the game (his fighters, planets, team place and
// messages waiting for him go too), provided his record still holds the
// player of that name; returns the notice shown, nothing when the record
// holds no such player. The caller holds kMaintenanceGuard, which every
// deletion holds, so that no other deletion frees the record meanwhile.
std::optional<std::string> DeletePlayer(Game& game, int player, const std::string& name);
// Rebuilds every occupant list from the players' sector fields: each ship in
// space (a player whose sector is one of the universe) is listed once, in
// that sector, with its own record as its cell; every other cell is freed.
// A sector's ships are listed in record order. The caller holds
// kOccupantListGuard.
void RebuildOccupantLists(DataFile& data);

}  // namespace dh
