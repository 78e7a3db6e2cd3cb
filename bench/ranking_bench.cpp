// The ranking that runs at every caller's exit and the sysop report's
// ranking, at the sizes of a small, a busy and the largest universe, beside
// the record-by-record procedure.
#include <benchmark/benchmark.h>

#include <random>

#include "DH2SUB/scoreboard.h"
#include "DHEDIT/editor.h"
#include "testing/reference_ranking.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

// Players with a spread of values (some equal, some dead, some slots free)
// and a tenth of the 500 sectors guarded by players.
std::unique_ptr<Universe> MakeUniverse(int players) {
  UniverseShape shape;
  shape.max_players = players;
  shape.warps = Ring(500);
  auto u = std::make_unique<Universe>(shape);
  std::mt19937 rng(players);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  DataFile& data = u->game.Data();
  for (int p = 2; p <= data.map().last_player_record; ++p) {
    if (pick(10) == 0) continue;
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.set_name("Player " + std::to_string(p));
      r.set_fighters(pick(500));
      r.set_holds(20 + pick(80));
      r.set_ore(pick(50));
      r.set_credits(static_cast<float>(pick(100000)));
      if (pick(20) == 0) r.set_killed_by(-1);
      if (pick(4) == 0) {
        r.set_on_team(1);
        r.set_team(1 + pick(10));
      }
    });
  }
  u->AddTeams(10);
  for (int s = 1; s <= data.map().sectors(); s += 10) {
    const int owner = 2 + pick(data.map().players());
    data.UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(1 + pick(100));
      r.set_fighter_owner(owner);
    });
  }
  return u;
}

void BM_RankPlayers(benchmark::State& state) {
  auto u = MakeUniverse(static_cast<int>(state.range(0)));
  u->game.RankingQuiet = 1;
  for (auto _ : state) benchmark::DoNotOptimize(RankPlayers(u->game));
}

void BM_ReferenceRankPlayers(benchmark::State& state) {
  auto u = MakeUniverse(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceRankPlayers(u->game));
}

void BM_ReportRanking(benchmark::State& state) {
  auto u = MakeUniverse(static_cast<int>(state.range(0)));
  Editor ed(u->game);
  for (auto _ : state) benchmark::DoNotOptimize(RankForReport(ed));
}

void BM_WriteScoreboard(benchmark::State& state) {
  auto u = MakeUniverse(static_cast<int>(state.range(0)));
  for (auto _ : state) WriteScoreboard(u->game, "SCORE.TXT");
}

BENCHMARK(BM_RankPlayers)->Arg(70)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportRanking)->Arg(70)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteScoreboard)->Arg(70)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceRankPlayers)->Arg(70)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The largest size takes minutes per run of the record-by-record procedure.
BENCHMARK(BM_ReferenceRankPlayers)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dh::testing

BENCHMARK_MAIN();
