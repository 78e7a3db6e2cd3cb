#pragma once
// Shortest paths between sectors, in game.path.
#include "DH2SUB/game.h"

namespace dh {

// Fills game.path, whose columns get sector count + 1 entries: level[from] is
// the first step and level[x] the step after x along the path, 0 at `to`;
// level[from] = 0 means no path (or from = to). A destination more than 49
// warps away is not found: the failure goes to the sysop log and the screen.
// quiet = 0 shows progress dots.
void FindPath(Game& game, int from, int to, int quiet);

}  // namespace dh
