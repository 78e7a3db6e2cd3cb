// A busy day on a large board: the real DH500T on 30, 100 or 1,000 nodes at
// once, each node taking its calls one after the other, every call a
// different player who logs on and plays a mix of commands (redisplay, ship
// info, moves, a dock with a trade, one in twenty the computer's ranking)
// and quits. The board's maintenance is due, so the first call of the day
// runs it while the others wait. Beside it, the same driver with the same
// calls starting /bin/true instead: what starting programs alone allows.
// Reported: calls a second, the median, 99th percentile and worst call (from
// the program's start to its end), the same apart for the calls that ask for
// the ranking, for those that move and for those that do neither, the calls
// that did not end as planned; DHCHECK runs on the board at the end.
//
// The full day (30,000 players, 1,000 calls) takes a while; CI runs the
// short ones.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DH2SUB/utility.h"
#include "bench/board.h"
#include "store/data_file.h"
#include "testing/test_dir.h"

namespace dh::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSol = 1;
// The most a selling port's price may fall below the base price, in percent,
// for a trade planned there.
constexpr int kMostCut = 80;

// Plans each call from the board as it stands when the call starts: a player
// in space in a sector no one else guards, moves into such sectors only, and
// trades that a port takes at the first offer: one hold at the base price,
// which is no less than a buying port pays and no more than a selling one
// asks. A port that sells at less than a fifth of the base price when full
// would find that offer a joke, so nothing is bought there (0 holds).
class Planner {
 public:
  explicit Planner(const Board& board)
      : data_(retry_, clock_, (board.dir.path() / kDataFileName).string()), rng_(1) {
    for (int p = 2; p <= data_.map().last_player_record; ++p) players_.push_back(p);
    std::shuffle(players_.begin(), players_.end(), rng_);
  }

  // The next player's call; none once every player has called.
  std::optional<e2e::Call> Next() {
    while (next_ < players_.size()) {
      const int p = players_[next_++];
      const PlayerRecord me = data_.ReadPlayer(p);
      if (me.empty() || me.killed_by() != 0 || me.sector() < 1 || Guarded(me.sector(), p)) continue;
      e2e::Call call;
      call.caller = me.name();
      call.keys = Keys(p, me);
      call.now = "";
      call.seed = std::to_string(next_);
      return call;
    }
    return std::nullopt;
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  bool Guarded(int s, int p) {
    const SectorRecord sector = data_.ReadSector(s);
    return s == kCabalBase || (sector.fighters() != 0 && sector.fighter_owner() != p);
  }

  std::string Keys(int p, const PlayerRecord& me) {
    std::string keys = e2e::kKnownPlayer;
    if (Pick(3) == 0) keys += "D";
    if (Pick(3) == 0) keys += "I";
    int s = me.sector();
    for (int moves = Pick(4); moves > 0; --moves) {
      const SectorRecord sector = data_.ReadSector(s);
      std::vector<int> open;
      for (int k = 1; k <= kWarps; ++k) {
        const int w = sector.warp(k);
        if (data_.map().IsSector(w) && !Guarded(w, p)) open.push_back(w);
      }
      if (open.empty()) break;
      s = open[static_cast<std::size_t>(Pick(static_cast<int>(open.size())))];
      keys += "M" + std::to_string(s) + "\n";
    }
    const int port = data_.ReadSector(s).port();
    if (Pick(2) == 0 && port != 0 && s != kSol && me.credits() >= 100) keys += "P" + Trade(data_.ReadPort(port), me);
    if (Pick(20) == 0) keys += "C41";
    return keys + "QY";
  }

  // The answers to the port's questions, what it buys first, then what it
  // sells: one for each good it deals in that the ship can trade.
  static std::string Trade(const PortRecord& port, const PlayerRecord& me) {
    std::string keys;
    int free = me.empty_holds();
    for (const bool port_buys : {true, false}) {
      for (const Commodity c : kTradeGoods) {
        if (port.productivity(c) < 1 || (port_buys ? port.max_change(c) >= 0 : port.max_change(c) <= 0)) continue;
        if (port_buys ? me.cargo(c) < 1 : free < 1) continue;
        if (!port_buys && port.max_change(c) > kMostCut) {
          keys += "0\n";
          continue;
        }
        free += port_buys ? 1 : -1;
        keys += "1\n" + std::to_string(static_cast<int>(InfoOf(c).base_price)) + "\n";
      }
    }
    return keys;
  }

  RetryState retry_;
  SystemClock clock_;
  DataFile data_;
  std::mt19937 rng_;
  std::vector<int> players_;
  std::size_t next_ = 0;
};

// What a call does besides logging on and quitting, as far as its time
// goes: the computer's ranking of every player, else moves, else neither.
enum class CallKind { kRanking, kMoves, kOther };

CallKind KindOf(const std::string& keys) {
  if (keys.find("C41") != std::string::npos) return CallKind::kRanking;
  return keys.find('M') != std::string::npos ? CallKind::kMoves : CallKind::kOther;
}

struct Running {
  int node = 0;
  Clock::time_point start;
  CallKind kind = CallKind::kOther;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The median, 99th percentile and worst of the durations, as counters
// named with the prefix.
void CountDurations(benchmark::State& state, const std::string& prefix, std::vector<double> durations) {
  if (durations.empty()) return;
  std::sort(durations.begin(), durations.end());
  const auto at = [&](double q) {
    return durations[static_cast<std::size_t>(std::ceil(q * static_cast<double>(durations.size()))) - 1];
  };
  state.counters[prefix + "median_s"] = at(0.5);
  state.counters[prefix + "p99_s"] = at(0.99);
  state.counters[prefix + "worst_s"] = durations.back();
}

// A thousand nodes are a thousand processes at once, each with its files.
void RaiseLimitsFor(int nodes) {
  for (const int resource : {RLIMIT_NPROC, RLIMIT_NOFILE}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    const rlim_t wanted = static_cast<rlim_t>(nodes) * 4 + 256;
    if (limit.rlim_cur >= wanted) continue;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(resource, &limit);
  }
}

// {players, calls, nodes, program}: program 0 is the game, 1 /bin/true.
void BM_BusyDay(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const int calls = static_cast<int>(state.range(1));
  const int nodes = static_cast<int>(state.range(2));
  const bool game = state.range(3) == 0;
  const std::string program = game ? e2e::GameDir::Program("DH500T") : "/bin/true";
  RaiseLimitsFor(nodes);
  Board board(players, 1);
  if (!board.Checked(state)) return;
  std::vector<std::filesystem::path> folders;
  for (int n = 0; n < nodes; ++n) {
    folders.push_back(board.dir.work() / ("node" + std::to_string(n + 1)));
    std::filesystem::create_directories(folders.back());
  }
  std::vector<double> durations;
  std::map<CallKind, std::vector<double>> by_kind;
  int failed = 0, unplanned = 0;
  std::string failure;
  for (auto _ : state) {
    Planner planner(board);
    std::map<pid_t, Running> running;
    int started = 0;
    auto start_on = [&](int node) {
      const std::optional<e2e::Call> call = planner.Next();
      if (!call) return;
      ++started;
      const std::filesystem::path& folder = folders[static_cast<std::size_t>(node)];
      const pid_t pid =
          e2e::StartProgram(board.dir.path(), folder, program, board.dir.CallArguments(*call, folder), call->keys, *call);
      running[pid] = {node, Clock::now(), KindOf(call->keys)};
    };
    const Clock::time_point day_start = Clock::now();
    for (int n = 0; n < nodes && started < calls; ++n) start_on(n);
    while (!running.empty()) {
      int raw = 0;
      const pid_t pid = ::waitpid(-1, &raw, 0);
      if (pid < 0 && errno != EINTR) break;
      const Clock::time_point end = Clock::now();
      const auto it = running.find(pid);
      if (it == running.end()) continue;
      const Running call = it->second;
      running.erase(it);
      durations.push_back(Seconds(end - call.start));
      by_kind[call.kind].push_back(durations.back());
      const std::filesystem::path& folder = folders[static_cast<std::size_t>(call.node)];
      if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
        ++failed;
        failure = FileBytes(folder / "err");
      } else if (game && FileBytes(folder / "out").find("Ranking top 10 players...") == std::string::npos) {
        ++unplanned;
      }
      if (started < calls) start_on(call.node);
    }
    const double day = Seconds(Clock::now() - day_start);
    state.SetIterationTime(day);
    state.counters["calls_per_s"] = static_cast<double>(durations.size()) / day;
  }
  if (durations.empty()) {
    state.SkipWithError("no player could call");
    return;
  }
  state.counters["calls"] = static_cast<double>(durations.size());
  CountDurations(state, "", durations);
  if (game) {
    CountDurations(state, "ranking_", by_kind[CallKind::kRanking]);
    CountDurations(state, "moves_", by_kind[CallKind::kMoves]);
    CountDurations(state, "other_", by_kind[CallKind::kOther]);
  }
  state.counters["unplanned"] = unplanned;
  if (failed != 0) state.SkipWithError((std::to_string(failed) + " calls failed, the last with: " + failure).c_str());
  BoardNode node(board);
  if (game && node.game.Data().ReadSettings().last_maintenance_day() != DayNumber(node.game)) {
    state.SkipWithError("the day's maintenance did not run");
  }
  board.Checked(state);
}

// The full day on 30, 100 and 1,000 nodes, each beside /bin/true; and short
// ones (on 1,000 players, fewer than 1,000 can call: each calls once).
BENCHMARK(BM_BusyDay)
    ->Args({30000, 1000, 30, 0})
    ->Args({30000, 1000, 30, 1})
    ->Args({30000, 1000, 100, 0})
    ->Args({30000, 1000, 100, 1})
    ->Args({30000, 1000, 1000, 0})
    ->Args({30000, 1000, 1000, 1})
    ->Args({1000, 100, 30, 0})
    ->Args({1000, 100, 30, 1})
    ->Args({1000, 1000, 1000, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace dh::bench

BENCHMARK_MAIN();
