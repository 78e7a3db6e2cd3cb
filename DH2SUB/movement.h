#pragma once
// Moving the caller's ship to another sector.
#include "DH2SUB/game.h"

namespace dh {

// Takes the caller's ship out of its sector and places it in destination:
// `sector` becomes destination and `last_sector` the sector left. Spends no
// turn. A ship destroyed on another node meanwhile is not moved (Arrive
// then ends the call). True = the ship could not be placed (MustLeave is
// then true).
bool MoveShip(Game& game, int destination);

enum class TurnSpent { kSpent, kNoneLeft, kShipLost, kMovedMeanwhile };
// Spends one of the turns stored now (another node may have changed them
// since they were read), unless none is left, or the ship was destroyed or
// moved out of CurrentSector (by the sysop) meanwhile; TurnsLeft follows the
// record.
TurnSpent SpendTurn(Game& game);

}  // namespace dh
