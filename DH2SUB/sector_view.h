#pragma once
// The sector display and the ship information screen, shown from the command
// prompt and from every activity that redisplays the caller's situation.
#include "DH2SUB/game.h"

namespace dh {

// Shows the current sector: port, planet, other ships (wearing down the
// cloaking of each by 10), sector fighters, warps and turns left. Sets
// CurrentSector and SectorRec from the caller's record.
void ShowSector(Game& game);
// The information screen of the caller's ship.
void ShowShipInfo(Game& game);

}  // namespace dh
