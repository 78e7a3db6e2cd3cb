// Boards of 20, 1,000 and 30,000 players side by side: a caller's whole visit
// of the real program, the ranking and scoreboard of every caller's exit, and
// the daily maintenance, beside the floor: one plain read of the player
// records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DH2SUB/scoreboard.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/maintenance/cabal.h"
#include "DH500T/maintenance/maintenance.h"
#include "DHINT/tables.h"
#include "store/message_files.h"
#include "store/random.h"
#include "store/text_file.h"
#include "testing/test_dir.h"
#include "testing/universe.h"
#include "tests/door_run.h"

namespace dh::testing {
namespace {

constexpr int kTeams = 10;
constexpr const char* kScoreboard = "DHTOP10.TXT";

// Every player record but the last (left free for a newcomer) holds a live
// player, on the day of the last maintenance, listed in a sector; one in
// twenty is cloaked and one in four on one of ten teams; every tenth sector
// outside the Union is guarded by one of them.
void FillBoard(DataFile& data) {
  const RecordMap m = data.map();
  const int today = data.settings().last_maintenance_day();
  std::mt19937 rng(m.last_player_record);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<int> head(m.sectors() + 1, 0);
  for (int p = 2; p < m.last_player_record; ++p) {
    const int s = 1 + pick(m.sectors());
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      r.set_name("Player " + std::to_string(p));
      r.set_last_day_on(today);
      r.set_turns_left(30);
      r.set_sector(s);
      r.set_fighters(pick(500));
      r.set_holds(20 + pick(30));
      r.set_ore(pick(20));
      r.set_credits(static_cast<float>(pick(70000)));
      if (pick(20) == 0) r.set_cloaking(pick(100));
      if (pick(4) == 0) {
        r.set_on_team(1);
        r.set_team(1 + pick(kTeams));
      }
      r.set_occupant_player(p);
      r.set_occupant_next(head[s]);
    });
    head[s] = p;
  }
  for (int s = 1; s <= m.sectors(); ++s) {
    const bool guarded = s % 10 == 0 && !InUnion(s) && s != kCabalBase && m.last_player_record > 2;
    const int owner = guarded ? 2 + pick(m.last_player_record - 2) : 0;
    data.UpdateSector(s, [&](SectorRecord& r) {
      r.set_occupants(head[s]);
      if (!guarded) return;
      r.set_fighters(1 + pick(100));
      r.set_fighter_owner(owner);
    });
  }
  for (int t = 1; t <= kTeams; ++t) {
    TeamRecord team;
    team.set_active(1);
    data.Write(m.last_planet_record + m.team_record_count + t, team.raw);
  }
  data.UpdateSettings([&](GameSettings& s) { s.set_team_record_count(m.team_record_count + kTeams); });
  data.ReadSettings();
}

// The 500-sector universe of the built-in tables, the Cabal at its base, filled.
std::unique_ptr<Universe> MakeBoard(int players) {
  UniverseShape shape;
  shape.warps = ParseTables(Tables500Text(), 500, 160).warps;
  shape.ports = 160;
  shape.planets = 50;
  shape.max_players = players;
  auto u = std::make_unique<Universe>(shape);
  DataFile& data = u->game.Data();
  data.UpdateSector(kCabalBase, [](SectorRecord& r) {
    r.set_fighters(3000);
    r.set_fighter_owner(kCabal);
  });
  data.UpdateSector(1, [](SectorRecord& r) { r.set_cabal_location(kCabalBase); });
  FillBoard(data);
  // The last caller's exit left the board ranked.
  WriteScoreboard(u->game, kScoreboard);
  return u;
}

int Players(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_Floor(benchmark::State& state) {
  const auto u = MakeBoard(Players(state));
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

// A newcomer's call of DH500T on a DHINT500 universe: log-on, quit, the
// ranking and the scoreboard. The board is put back after each call.
void BM_Visit(benchmark::State& state) {
  e2e::GameDir dir("Y\nsecret\n\n" + std::to_string(Players(state)) + "\n" + kScoreboard + "\n15\nN\n60\n");
  const std::string data_path = (dir.path() / kDataFileName).string();
  {
    RetryState retry;
    SystemClock clock;
    DataFile data(retry, clock, data_path);
    FillBoard(data);
  }
  // The call before this one left the board ranked.
  e2e::Call call;
  call.keys = std::string(e2e::kKnownPlayer) + "QY";
  call.caller = "Player 2";
  if (dir.Play(call).status != 0) state.SkipWithError("the first call failed");
  const std::string board = FileBytes(data_path);
  call.keys = std::string(e2e::kNewPlayer) + "QY";
  call.caller = "Nova Newcomer";
  for (auto _ : state) {
    const e2e::Outcome visit = dir.Play(call);
    state.PauseTiming();
    if (visit.status != 0) state.SkipWithError(("the call failed: " + visit.err).c_str());
    PutFile(data_path, board);
    state.ResumeTiming();
  }
}

// What every caller's exit does, after one player's credits changed.
void BM_RankAndScoreboard(benchmark::State& state) {
  const auto u = MakeBoard(Players(state));
  DataFile& data = u->game.Data();
  int p = 2;
  for (auto _ : state) {
    state.PauseTiming();
    data.UpdatePlayer(p, [](PlayerRecord& r) { r.set_credits(r.credits() + 1000); });
    p = p % data.map().players() + 2;
    state.ResumeTiming();
    WriteScoreboard(u->game, kScoreboard);
  }
}

// One day's run, from the same files each time: three players to delete,
// the Cabal where it stood, the same dice.
void BM_DailyMaintenance(benchmark::State& state) {
  const auto u = MakeBoard(Players(state));
  DataFile& data = u->game.Data();
  const int today = data.settings().last_maintenance_day();
  const int P = data.map().last_player_record;
  for (const int p : {2, P / 2, P - 1}) data.UpdatePlayer(p, [&](PlayerRecord& r) { r.set_last_day_on(today - 30); });
  data.UpdateSettings([&](GameSettings& s) { s.set_last_maintenance_day(today - 1); });
  const std::vector<std::string> files = {kDataFileName, kEventFileName, kRadioFileName, kSysopLogName};
  std::vector<std::string> saved;
  for (const std::string& f : files) saved.push_back(FileBytes(f));
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < files.size(); ++i) PutFile(files[i], saved[i]);
    SeededRandom chance(1);
    Game game(u->term, u->clock, chance);
    OpenDataFile(game);
    u->kit.pieces.clear();
    state.ResumeTiming();
    DailyMaintenance(game);
  }
}

void BoardSizes(benchmark::internal::Benchmark* b) {
  b->Arg(20)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Floor)->Apply(BoardSizes);
BENCHMARK(BM_Visit)->Apply(BoardSizes);
BENCHMARK(BM_RankAndScoreboard)->Apply(BoardSizes);
BENCHMARK(BM_DailyMaintenance)->Apply(BoardSizes);

}  // namespace
}  // namespace dh::testing

BENCHMARK_MAIN();
