// A caller's key to the whole response on his screen: "D" at the command
// prompt, up to the next prompt after the sector display, with the real
// DH500T over a loopback TCP socket handed over by a DOOR32.SYS (as a board's
// telnet server hands it) and over pipes, on boards of 20 and 30,000 players,
// alone and with 30 other nodes redisplaying their sectors all the while.
// Beside the mean, the median and the worst key.
//
// DRIFTHAUL_BASELINE_DH500T=PATH measures another build's DH500T beside this
// one in the same run (".../baseline" in the names), on the same boards.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DH2SUB/utility.h"
#include "store/data_file.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

constexpr const char* kPrompt = "Command? (? = HELP) ";
constexpr int kBusyNodes = 30;

// Every player record but the last (left free for a newcomer) holds a ship
// as new players get it, on since the last maintenance, listed in a sector
// outside the Union that no fighters guard; one in twenty is cloaked.
void FillBoard(DataFile& data) {
  const RecordMap m = data.map();
  const GameSettings settings = data.settings();
  std::vector<int> open_sectors;
  for (int s = 1; s <= m.sectors(); ++s) {
    if (!InUnion(s) && data.ReadSector(s).fighters() == 0) open_sectors.push_back(s);
  }
  std::mt19937 rng(static_cast<unsigned>(m.players()));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<int> head(static_cast<std::size_t>(m.sectors()) + 1, 0);
  for (int p = 2; p <= m.players(); ++p) {
    const int s = open_sectors[static_cast<std::size_t>(pick(static_cast<int>(open_sectors.size())))];
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.set_name("Player " + std::to_string(p));
      r.set_last_day_on(settings.last_maintenance_day());
      r.set_sector(s);
      r.set_turns_left(settings.turns_per_day());
      r.set_fighters(settings.initial_fighters());
      r.set_holds(settings.initial_holds());
      r.set_credits(static_cast<float>(settings.initial_credits()));
      if (pick(20) == 0) r.set_cloaking(10 + pick(90));
      r.set_occupant_player(p);
      r.set_occupant_next(head[static_cast<std::size_t>(s)]);
    });
    head[static_cast<std::size_t>(s)] = p;
  }
  for (const int s : open_sectors) {
    data.UpdateSector(s, [&](SectorRecord& r) { r.set_occupants(head[static_cast<std::size_t>(s)]); });
  }
}

// One board per size for the whole run; DHCHECK checks it when the run ends.
// Made today, on the system's clock, as the calls are: a busy lock is then
// waited for as on a real board, 3 seconds a try.
GameDir& Board(int players) {
  static std::map<int, std::unique_ptr<GameDir>> boards;
  auto& board = boards[players];
  if (!board) {
    board = std::make_unique<GameDir>("Y\nsecret\n\n" + std::to_string(players) + "\nDHTOP10.TXT\n15\nN\n60\n", "");
    RetryState retry;
    SystemClock clock;
    DataFile data(retry, clock, (board->path() / kDataFileName).string());
    FillBoard(data);
  }
  return *board;
}

// Player p's call, logged on and at the command prompt.
std::unique_ptr<LiveCall> LogOn(GameDir& dir, int p, LiveCall::Link link, const std::string& program) {
  Call call;
  call.now.clear();
  call.caller = "Player " + std::to_string(p);
  call.program = program;
  if (link == LiveCall::Link::kSocket) call.options = {};
  auto live = std::make_unique<LiveCall>(dir, call, link);
  live->Type(kKnownPlayer);
  return live;
}

void HangUpAll(std::vector<std::unique_ptr<LiveCall>>& calls) {
  for (auto& c : calls) c->HangUp();
  for (auto& c : calls) c->Finish();
}

void BM_KeyToScreen(benchmark::State& state, LiveCall::Link link, int players, int busy,
                    const std::string& program) {
  GameDir& dir = Board(players);
  // The busy nodes play the other players, in turn when there are fewer.
  std::vector<std::unique_ptr<LiveCall>> calls;
  calls.push_back(LogOn(dir, 2, link, program));
  for (int i = 0; i < busy; ++i) calls.push_back(LogOn(dir, 3 + i % (players - 2), LiveCall::Link::kPipes, program));
  for (auto& c : calls) {
    if (!c->WaitFor(kPrompt)) {
      state.SkipWithError(("a call did not reach the command prompt: " + c->out()).c_str());
      HangUpAll(calls);
      return;
    }
    c->Clear();
  }
  std::atomic<bool> stop = false;
  std::vector<std::thread> nodes;
  for (int i = 1; i <= busy; ++i) {
    nodes.emplace_back([&stop, node = calls[static_cast<std::size_t>(i)].get()] {
      while (!stop) {
        node->Type("D");
        if (!node->WaitFor(kPrompt)) return;
        node->Clear();
      }
    });
  }
  LiveCall& caller = *calls.front();
  std::vector<double> keys;
  for (auto _ : state) {
    const auto typed = std::chrono::steady_clock::now();
    caller.Type("D");
    if (!caller.WaitFor(kPrompt)) {
      state.SkipWithError(("no prompt after the display: " + caller.out()).c_str());
      break;
    }
    keys.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - typed).count());
    caller.Clear();
  }
  stop = true;
  for (auto& t : nodes) t.join();
  HangUpAll(calls);
  if (keys.empty()) return;
  std::sort(keys.begin(), keys.end());
  state.counters["p50_ms"] = keys[keys.size() / 2];
  state.counters["worst_ms"] = keys.back();
}

void RegisterAll() {
  std::vector<std::pair<std::string, std::string>> builds = {{"", ""}};
  if (const char* baseline = std::getenv("DRIFTHAUL_BASELINE_DH500T")) builds.emplace_back("/baseline", baseline);
  for (const int players : {20, 30000}) {
    for (const int busy : {0, kBusyNodes}) {
      for (const auto& [suffix, program] : builds) {
        for (const auto link : {LiveCall::Link::kPipes, LiveCall::Link::kSocket}) {
          const std::string name = std::string("BM_KeyToScreen/") +
                                   (link == LiveCall::Link::kSocket ? "socket" : "pipe") + "/players:" +
                                   std::to_string(players) + "/busy:" + std::to_string(busy) + suffix;
          benchmark::RegisterBenchmark(name.c_str(), BM_KeyToScreen, link, players, busy, program)
              ->Unit(benchmark::kMillisecond)
              ->UseRealTime();
        }
      }
    }
  }
}

}  // namespace
}  // namespace dh::e2e

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dh::e2e::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
