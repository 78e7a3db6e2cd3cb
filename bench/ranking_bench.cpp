// The ranking that runs at every caller's exit and the sysop report's
// ranking, at the sizes of a small, a busy and the largest universe, beside
// the record-by-record procedure.
#include <benchmark/benchmark.h>

#include "DH2SUB/scoreboard.h"
#include "DHEDIT/editor.h"
#include "bench/board.h"
#include "testing/reference_ranking.h"

namespace dh::bench {
namespace {

void BM_RankPlayers(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  node.game.RankingQuiet = true;
  for (auto _ : state) benchmark::DoNotOptimize(RankPlayers(node.game));
}

void BM_ReferenceRankPlayers(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  for (auto _ : state) benchmark::DoNotOptimize(testing::ReferenceRankPlayers(node.game));
}

void BM_ReportRanking(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  Editor ed(node.game);
  for (auto _ : state) benchmark::DoNotOptimize(RankForReport(ed));
}

void BM_WriteScoreboard(benchmark::State& state) {
  Board board(static_cast<int>(state.range(0)));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  for (auto _ : state) WriteScoreboard(node.game, kScoreboard);
}

BENCHMARK(BM_RankPlayers)->Arg(70)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportRanking)->Arg(70)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteScoreboard)->Arg(70)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferenceRankPlayers)->Arg(70)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The largest size takes minutes per run of the record-by-record procedure.
BENCHMARK(BM_ReferenceRankPlayers)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace dh::bench

BENCHMARK_MAIN();
