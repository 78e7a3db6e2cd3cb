#pragma once
// Shortest paths between sectors, in game.path.
#include "DH2SUB/game.h"

namespace dh {

// Fills game.path: level[from] is the first step, 0 = no path (or from = to).
// quiet = 0 shows progress dots.
void FindPath(Game& game, int from, int to, int quiet);

}  // namespace dh
