#pragma once
// Shortest paths between sectors, in game.path.
#include <functional>

#include "DH2SUB/game.h"

namespace dh {

// Fills game.path, whose columns get sector count + 1 entries: level[from] is
// the first step and level[x] the step after x along the path, 0 at `to`;
// level[from] = 0 means no path (or from = to). A destination more than 49
// warps away is not found: the failure goes to the sysop log and the screen.
// quiet = 0 shows progress dots.
void FindPath(Game& game, int from, int to, int quiet);

// The breadth-first search under FindPath, expanding levels 1 ... last_level:
// after each expanded sector whose warps did not lead to `to`, after_sector
// gets the number of sectors examined so far in all passes. False when no
// path was found (level[from] is then 0); from = to is an empty path, found.
bool SearchPath(Game& game, int from, int to, int last_level, const std::function<void(int examined)>& after_sector);

}  // namespace dh
