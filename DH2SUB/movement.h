#pragma once
// Moving the caller's ship to another sector.
#include "DH2SUB/game.h"

namespace dh {

// Takes the caller's ship out of its sector and places it in destination:
// `sector` becomes destination and `last_sector` the sector left. Spends no
// turn. True = the ship could not be placed (MustLeave is then 1).
bool MoveShip(Game& game, int destination);

}  // namespace dh
