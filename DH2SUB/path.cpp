/*
 * Finds a shortest warp route by breadth-first passes over the sector table and leaves it in
 * game.path. During the search, level holds the depth of each sector reached and came_from its
 * predecessor; on success the route is walked backwards and its depths are replaced by next-sector
 * links. FindPath adds the progress dots and the error report.
 */
#include "DH2SUB/path.h"

#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/utility.h"
#include "store/num.h"

namespace dh {
namespace {

// Breadth levels 1 ... kLastLevel are expanded: at most 49 warps.
constexpr int kLastLevel = 49;
constexpr int kDotEvery = 15;

}  // namespace

bool SearchPath(Game& game, int from, int to, int last_level, const std::function<void(int examined)>& after_sector) {
  const int sectors = game.Map().sectors();
  PathTable& path = game.path;
  path.came_from.assign(sectors + 1, 0);
  path.level.assign(sectors + 1, 0);
  if (from == to) {
    path.came_from[0] = from;
    return true;
  }
  // A sector outside the universe is never reached.
  if (from < 1 || from > sectors) return false;
  path.level[from] = 1;
  const std::vector<SectorRecord> warps = game.Data().ReadSectors();
  int examined = 0;
  for (int level = 1; level <= last_level; ++level) {
    for (int s = 1; s <= sectors; ++s) {
      ++examined;
      // Sectors found in this pass carry level + 1, so they wait for the next pass even when their
      // number is above s.
      if (path.level[s] != level) continue;
      for (int k = 1; k <= kWarps; ++k) {
        const int w = warps[s - 1].warp(k);
        // A warp beyond the universe leads nowhere.
        if (w < 1 || w > sectors) continue;
        if (path.level[w] == 0) {
          path.level[w] = level + 1;
          path.came_from[w] = s;
        }
        if (w == to) {
          // For a route 1, 5, 9: level[5] becomes 9, then level[1] becomes 5, and the walk stops
          // because came_from[1] is 0. Sectors off the route keep their depths, so links may be
          // followed only from `from`.
          for (int c = to; path.came_from[c] != 0; c = path.came_from[c]) path.level[path.came_from[c]] = c;
          path.level[to] = 0;
          return true;
        }
      }
      after_sector(examined);
    }
  }
  // The starting depth of 1 would otherwise read as a first step to sector 1.
  path.level[from] = 0;
  return false;
}

void FindPath(Game& game, int from, int to, int quiet) {
  const bool found = SearchPath(game, from, to, kLastLevel, [&](int examined) {
    if (quiet == 0 && examined % kDotEvery == 0) ShowDot(game);
  });
  if (found) return;
  PrintLine(game, "");
  const std::string text = "*** Error - Sector path not found - from sector" + Num(from) + " to sector" + Num(to);
  LogSysop(game, text);
  PrintLine(game, text);
}

}  // namespace dh
