// The universe checker at the sizes of a small, a busy and the largest
// universe, beside its floor, one plain read of DHDATA.DAT; and --repair of
// the team counts when some or all of them are wrong.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "DHCHECK/check.h"
#include "bench/board.h"
#include "store/data_file.h"
#include "store/raw_record.h"

namespace dh::bench {
namespace {

int Players(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// The floor: the file read once into memory of its own, as a process that
// reads it whole does.
void BM_PlainRead(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  for (auto _ : state) {
    const int fd = ::open(kDataFileName, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("short read");
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void BM_Check(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  for (auto _ : state) {
    std::ostringstream out, err;
    if (CheckUniverse(false, out, err) != kCheckClean) state.SkipWithError((out.str() + err.str()).c_str());
  }
}

// Range 1: how many teams count one member too many, from team 1 on; 0: every
// team.
void BM_RepairTeamCounts(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  std::string damaged = board.Save(kDataFileName);
  GameSettings settings;
  std::copy_n(damaged.begin(), kRecordSize, settings.raw.bytes.begin());
  const int teams = state.range(1) == 0 ? settings.team_record_count() : static_cast<int>(state.range(1));
  for (int t = 1; t <= teams; ++t) {
    const std::size_t at = static_cast<std::size_t>(settings.last_planet_record() + t - 1) * kRecordSize;
    TeamRecord team;
    std::copy_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), kRecordSize, team.raw.bytes.begin());
    team.set_members(team.members() + 1);
    std::copy(team.raw.bytes.begin(), team.raw.bytes.end(), damaged.begin() + static_cast<std::ptrdiff_t>(at));
  }
  state.counters["wrong_teams"] = teams;
  for (auto _ : state) {
    state.PauseTiming();
    board.Restore(kDataFileName, damaged);
    state.ResumeTiming();
    std::ostringstream out, err;
    if (CheckUniverse(true, out, err) != kCheckFoundProblems) state.SkipWithError((out.str() + err.str()).c_str());
  }
  board.Checked(state);  // the last repair left the board clean
}

BENCHMARK(BM_PlainRead)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Check)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepairTeamCounts)
    ->Args({30000, 10})
    ->Args({30000, 200})
    ->Args({30000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace dh::bench

BENCHMARK_MAIN();
