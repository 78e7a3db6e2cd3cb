#pragma once
// The sector display and the ship information screen, shown from the command
// prompt and from every activity that redisplays the caller's situation.
#include <string>

#include "DH2SUB/game.h"
#include "DH2SUB/ships.h"

namespace dh {

// Shows the current sector: port, planet, other ships (wearing down the
// cloaking of each by 10), sector fighters, warps and turns left. Sets
// CurrentSector from the caller's record. Shows nothing once the caller's
// ship was destroyed on another node.
void ShowSector(Game& game);
// The same from a view the caller has just read (ViewSector).
void ShowSector(Game& game, const SectorView& view);
// The label in its colour, then the sector's warps in theirs, separated by
// commas, and the end of the line.
void ShowWarpList(Game& game, const std::string& label, int label_color, int warp_color);
// The information screen of the caller's ship.
void ShowShipInfo(Game& game);

}  // namespace dh
