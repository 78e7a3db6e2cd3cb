// Boards of 20, 1,000 and 30,000 players side by side: a caller's whole visit
// of the real program, the ranking and scoreboard of every caller's exit, and
// the daily maintenance, beside the floor: one plain read of the player
// records.
//
// The visit's system calls are counted by strace -c in a run of their own
// (tools/setup.sh installs strace), beside those of a process that reads the
// data file once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "DH2SUB/scoreboard.h"
#include "DH2SUB/utility.h"
#include "DH500T/maintenance/maintenance.h"
#include "bench/board.h"
#include "store/message_files.h"
#include "store/random.h"
#include "store/text_file.h"
#include "testing/test_dir.h"

namespace dh::bench {
namespace {

int Players(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_Floor(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  const int fd = ::open(kDataFileName, O_RDONLY | O_CLOEXEC);
  std::vector<std::uint8_t> players(static_cast<std::size_t>(Players(state)) * kRecordSize);
  for (auto _ : state) {
    if (::pread(fd, players.data(), players.size(), kRecordSize) != static_cast<ssize_t>(players.size())) {
      state.SkipWithError("short read");
    }
    benchmark::DoNotOptimize(players.data());
  }
  ::close(fd);
}

// The visitor starts his first call of the day at Sol with empty holds and
// 1,000 credits. He flies to Alpha Centauri (sector 3), docks and buys one
// hold of organics at the price it asks at most, flies back, asks the
// computer for the ranking of every player and quits.
constexpr int kVisitor = 2;
const std::string kVisitKeys = std::string(e2e::kKnownPlayer) + "M3\n" + "P1\n20\n" + "M1\n" + "C41" + "QY";

e2e::Call VisitCall() {
  e2e::Call call;
  call.now = "";
  call.caller = "Player " + std::to_string(kVisitor);
  call.keys = kVisitKeys;
  return call;
}

// Makes the visitor ready and plays his visit once, to see that it goes as
// planned; then puts the board back as it was before it.
bool VisitReady(benchmark::State& state, Board& board) {
  {
    BoardNode node(board);
    Game& game = node.game;
    testing::PutShip(game, kVisitor, 1);
    game.Data().UpdatePlayer(kVisitor, [&](PlayerRecord& r) {
      r.set_killed_by(0);
      r.set_last_day_on(DayNumber(game) - 1);
      r.set_holds(20);
      for (const Commodity c : kTradeGoods) r.set_cargo(c, 0);
      r.set_credits(1000);
    });
  }
  const std::string data = board.Save(kDataFileName), log = board.Save(kSysopLogName);
  const e2e::Outcome first = board.dir.Play(VisitCall());
  board.Restore(kDataFileName, data);
  board.Restore(kSysopLogName, log);
  if (first.status == 0 && e2e::InOrder(first.Lines(), {"Sold!", "Sector: 1", "Rank     Value      Team  Player",
                                                        "<Computer deactivated>", "Ranking top 10 players..."})) {
    return true;
  }
  state.SkipWithError(("the visit did not go as planned: " + first.err).c_str());
  return false;
}

void BM_Visit(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state) || !VisitReady(state, board)) return;
  const e2e::Call call = VisitCall();
  const std::string data = board.Save(kDataFileName), log = board.Save(kSysopLogName);
  for (auto _ : state) {
    state.PauseTiming();
    board.Restore(kDataFileName, data);
    board.Restore(kSysopLogName, log);
    state.ResumeTiming();
    const e2e::Outcome visit = board.dir.Play(call);
    if (visit.status != 0) state.SkipWithError(("the call failed: " + visit.err).c_str());
  }
}

// The program on the PATH, "" when there is none.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// The total of strace's summary ("<calls> total"), -1 when it has none.
long long TotalCalls(const std::string& summary) {
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    long long calls = 0;
    std::string name;
    if (fields >> calls >> name && name == "total") return calls;
  }
  return -1;
}

// The program run once under strace -c in the board's directory: the
// system calls of the whole run, its threads and children included. Its
// time is strace's, not the program's.
void CountSystemCalls(benchmark::State& state, Board& board, const std::vector<std::string>& program,
                      const e2e::Call& call) {
  const std::string strace = OnPath("strace");
  if (strace.empty()) {
    state.SkipWithError("no strace (tools/setup.sh installs it)");
    return;
  }
  const std::filesystem::path summary = board.dir.work() / "strace.txt";
  std::vector<std::string> args = {"-f", "-c", "-U", "calls,name", "-o", summary.string()};
  args.insert(args.end(), program.begin(), program.end());
  long long calls = -1;
  for (auto _ : state) {
    if (board.dir.Run(strace, args, call.keys, call).status == 0) calls = TotalCalls(FileBytes(summary));
  }
  if (calls < 0) state.SkipWithError("strace could not count the system calls");
  state.counters["syscalls"] = static_cast<double>(calls);
}

// The visit's system calls.
void BM_VisitSystemCalls(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state) || !VisitReady(state, board)) return;
  const e2e::Call call = VisitCall();
  std::vector<std::string> program = {e2e::GameDir::Program("DH500T")};
  for (const std::string& a : board.dir.CallArguments(call)) program.push_back(a);
  CountSystemCalls(state, board, program, call);
}

// Beside them, those of a process that reads the data file once.
void BM_FloorSystemCalls(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state)) return;
  CountSystemCalls(state, board, {DRIFTHAUL_READ_ONCE, kDataFileName}, e2e::Call{});
}

// What every caller's exit does, after one player's credits changed.
void BM_RankAndScoreboard(benchmark::State& state) {
  Board board(Players(state));
  if (!board.Checked(state)) return;
  BoardNode node(board);
  DataFile& data = node.game.Data();
  int p = 2;
  for (auto _ : state) {
    state.PauseTiming();
    data.UpdatePlayer(p, [](PlayerRecord& r) { r.set_credits(r.credits() + 1000); });
    p = p % data.map().players() + 2;
    state.ResumeTiming();
    WriteScoreboard(node.game, kScoreboard);
  }
}

// One day's run, from the same files each time: three players to delete,
// the Cabal where it stood, the same dice.
void BM_DailyMaintenance(benchmark::State& state) {
  Board board(Players(state), 1);
  if (!board.Checked(state)) return;
  BoardNode node(board);
  DataFile& data = node.game.Data();
  const int P = data.map().last_player_record;
  const int long_ago = data.settings().last_maintenance_day() - data.settings().days_until_deletion() - 1;
  for (const int p : {2, P / 2, P - 1}) data.UpdatePlayer(p, [&](PlayerRecord& r) { r.set_last_day_on(long_ago); });
  const std::vector<std::string> files = {kDataFileName, kEventFileName, kRadioFileName, kSysopLogName};
  std::vector<std::string> saved;
  for (const std::string& f : files) saved.push_back(board.Save(f));
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < files.size(); ++i) board.Restore(files[i], saved[i]);
    SeededRandom chance(1);
    Game game(node.node.term, node.node.clock, chance);
    OpenDataFile(game);
    node.node.kit.pieces.clear();
    state.ResumeTiming();
    DailyMaintenance(game);
  }
}

void BoardSizes(benchmark::internal::Benchmark* b) {
  b->Arg(20)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Floor)->Apply(BoardSizes);
BENCHMARK(BM_Visit)->Apply(BoardSizes);
BENCHMARK(BM_VisitSystemCalls)->Apply(BoardSizes)->Iterations(1);
BENCHMARK(BM_FloorSystemCalls)->Apply(BoardSizes)->Iterations(1);
BENCHMARK(BM_RankAndScoreboard)->Apply(BoardSizes);
BENCHMARK(BM_DailyMaintenance)->Apply(BoardSizes);

}  // namespace
}  // namespace dh::bench

BENCHMARK_MAIN();
