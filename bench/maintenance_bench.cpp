// A whole day's maintenance on the 500-sector universe, with the smallest
// and the largest number of player records.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "DH2SUB/utility.h"
#include "DH500T/maintenance/cabal.h"
#include "DH500T/maintenance/maintenance.h"
#include "DHINT/tables.h"
#include "store/random.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

// The universe as initialised, with 50 players spread over it (or as many
// as there are records) and their ships cloaked.
std::unique_ptr<Universe> MakeUniverse(int records) {
  UniverseShape shape;
  shape.warps = ParseTables(Tables500Text(), 500, 160).warps;
  shape.max_players = records - 1;
  auto u = std::make_unique<Universe>(shape);
  DataFile& data = u->game.Data();
  data.UpdateSector(kCabalBase, [](SectorRecord& r) {
    r.set_fighters(3000);
    r.set_fighter_owner(-1);
  });
  data.UpdateSector(1, [](SectorRecord& r) { r.set_cabal_location(kCabalBase); });
  std::mt19937 rng(records);
  const int step = std::max(1, data.map().players() / 50);
  for (int p = 2; p <= data.map().P; p += step) {
    u->AddPlayer(p, "Player " + std::to_string(p), 1 + static_cast<int>(rng() % 500));
    data.UpdatePlayer(p, [&](PlayerRecord& r) { r.set_cloaking(static_cast<int>(rng() % 100)); });
  }
  return u;
}

void BM_DailyMaintenance(benchmark::State& state) {
  const auto u = MakeUniverse(static_cast<int>(state.range(0)));
  SeededRandom chance(1);
  Game game(u->term, u->clock, chance);
  OpenDataFile(game);
  for (auto _ : state) {
    state.PauseTiming();
    u->clock.Advance(24 * 60 * 60);
    const int today = DayNumber(game);
    DataFile& data = game.Data();
    for (int p = 2; p <= data.map().P; ++p) {
      if (!data.ReadPlayer(p).empty()) data.UpdatePlayer(p, [&](PlayerRecord& r) { r.set_last_day_on(today); });
    }
    u->kit.pieces.clear();
    state.ResumeTiming();
    DailyMaintenance(game);
    OpenDataFile(game);
  }
}
BENCHMARK(BM_DailyMaintenance)->Arg(70)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dh::testing

BENCHMARK_MAIN();
