#pragma once
// Ships in sectors (the occupant lists), deaths, new ships and deletions.
#include <string>

#include "DH2SUB/game.h"

namespace dh {

// Guard of DHDATA.DAT, held by every change of an occupant list.
constexpr int kOccupantListGuard = 101;

// Puts the player's ship first in the list of its sector. True = failed (no
// free cell: logged and shown, nothing changed).
bool PlaceShip(Game& game, int player);
// Takes the player's ship out of its sector's list. A list that loops or
// leaves the player records is error 63 (Bad record number).
void RemoveShip(Game& game, int player);
// killer: a player record, the victim himself, or -1 the Cabal. quiet = 1
// writes no sysop-log line.
void KillPlayer(Game& game, int quiet, int victim, int killer);
// Rebuilds the ship for a new start on the given day. True = failed.
bool InitialiseShip(Game& game, int day, int player);
// Removes the player from the game; returns the notice shown.
std::string DeletePlayer(Game& game, int player);
// Rebuilds every occupant list from the players' sector fields: each ship in
// space (a player whose sector is one of the universe) is listed once, in
// that sector, with its own record as its cell; every other cell is freed.
// A sector's ships are listed in record order. The caller holds
// kOccupantListGuard.
void RebuildOccupantLists(DataFile& data);

}  // namespace dh
