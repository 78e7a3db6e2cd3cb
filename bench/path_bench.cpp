// The shortest-path search on the 500-sector universe: a near and a far
// destination, and one that no warp leads to (all 49 level passes).
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include "DH2SUB/path.h"
#include "DHINT/tables.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

constexpr int kSectors = 500;

// ParseTables takes the port count as well, though only the warps are used here.
std::vector<std::array<int, 6>> Warps() { return ParseTables(Tables500Text(), kSectors, 160).warps; }

// Warps needed from `from` to every sector (0 = unreachable).
std::vector<int> Distances(const std::vector<std::array<int, 6>>& warps, int from) {
  // -1 marks a sector not yet met, so each is queued at most once.
  std::vector<int> d(kSectors + 1, -1);
  std::deque<int> queue = {from};
  d[from] = 0;
  while (!queue.empty()) {
    const int s = queue.front();
    queue.pop_front();
    for (int w : warps[s - 1]) {
      if (w != 0 && d[w] < 0) {
        d[w] = d[s] + 1;
        queue.push_back(w);
      }
    }
  }
  return d;
}

// Repeats one search for the timing, then reports the length of the route it left behind as a
// counter, outside the timed loop.
void Search(benchmark::State& state, Universe& u, int from, int to) {
  for (auto _ : state) {
    FindPath(u.game, from, to, 1);
    benchmark::DoNotOptimize(u.game.path.level[from]);
    u.kit.pieces.clear();
  }
  state.counters["warps"] = 0;
  // After the search, level[x] is followed as the next sector after x until 0 ends the route; a 0
  // at `from` counts as no warps.
  for (int x = u.game.path.level[from]; x != 0; x = u.game.path.level[x]) state.counters["warps"] += 1;
}

void BM_FindPathNear(benchmark::State& state) {
  const auto warps = Warps();
  UniverseShape shape;
  shape.warps = warps;
  Universe u(shape);
  const std::vector<int> d = Distances(warps, 1);
  // Takes the lowest-numbered sector three warps from 1. Sectors 2 to 17 are one or two warps
  // away, and 19 is three, through 7 and 8.
  int to = 2;
  while (d[to] != 3) ++to;
  Search(state, u, 1, to);
}
BENCHMARK(BM_FindPathNear);

void BM_FindPathFar(benchmark::State& state) {
  const auto warps = Warps();
  UniverseShape shape;
  shape.warps = warps;
  Universe u(shape);
  const std::vector<int> d = Distances(warps, 1);
  // The position in d is the sector number; on a tie the lowest wins. Index 0 holds -1 and cannot
  // win, as d[1] is 0.
  const int to = static_cast<int>(std::max_element(d.begin(), d.end()) - d.begin());
  Search(state, u, 1, to);
}
BENCHMARK(BM_FindPathFar);

void BM_FindPathNone(benchmark::State& state) {
  UniverseShape shape;
  shape.warps = Warps();
  // Removing each warp into the last sector makes it unreachable, while its own warps out remain.
  for (auto& row : shape.warps) {
    for (int& w : row) {
      if (w == kSectors) w = 0;
    }
  }
  Universe u(shape);
  Search(state, u, 1, kSectors);
}
BENCHMARK(BM_FindPathNone);

}  // namespace
}  // namespace dh::testing

BENCHMARK_MAIN();
