#pragma once
#include "DH2SUB/game.h"

namespace dh {

// Regenerates the Cabal, forms its groups and moves them; strikes players.
void MoveCabal(Game& game);

}  // namespace dh
