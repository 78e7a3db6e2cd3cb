/*
 * Builds a small game world in a temporary directory that becomes the working directory, so that
 * relative file names land there. The Universe constructor writes the data and message files
 * before its own game opens the data. Each Node opens the same data file, in this process or in a
 * child forked by RunNodesAtOnce, and so competes for its locks. The Universe destructor restores
 * the old directory and removes the new one.
 */
#include "testing/universe.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DHINT/tables.h"
#include "store/data_file.h"
#include "store/message_files.h"

namespace dh::testing {
namespace {

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "drifthaul-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::string ChangeTo(const std::string& dir) {
  std::string old = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  return old;
}

}  // namespace

std::vector<std::array<int, kWarps>> Ring(int n) {
  std::vector<std::array<int, kWarps>> w(n);
  // The modulo closes the ring: for n = 90, sector 1 gets warps 2 and 90, and sector 90 gets 1 and
  // 89.
  for (int s = 1; s <= n; ++s) w[s - 1] = {s % n + 1, (s + n - 2) % n + 1, 0, 0, 0, 0};
  return w;
}

std::vector<std::array<int, kWarps>> Warps500() { return ParseTables(Tables500Text(), 500, 160).warps; }

Universe::Universe(UniverseShape shape)
    : clock(shape.now), kit(retry, clock), term(kit), game(term, clock, random),
      dir_(MakeTempDir()) {
  old_dir_ = ChangeTo(dir_);
  if (shape.warps.empty()) shape.warps = Ring(90);
  const int sectors = static_cast<int>(shape.warps.size());
  {
    DataFile file = DataFile::Create(retry, clock);
    GameSettings s;
    s.set_editor_password("SECRET");
    s.set_start_year(shape.start_year);
    s.set_turns_per_day(shape.turns_per_day);
    // Each boundary is the last record of its kind, the settings being record 1: the default shape
    // gives P = 11, S = 101, T = 102 and L = 107, so sector 1 is record 12 and Sol is record 102.
    const int P = shape.max_players + 1, S = P + sectors, T = S + shape.ports, L = T + shape.planets;
    s.set_last_player_record(P);
    s.set_last_sector_record(S);
    s.set_last_port_record(T);
    s.set_last_planet_record(L);
    s.set_initial_fighters(20);
    s.set_initial_credits(200);
    s.set_initial_holds(20);
    s.set_days_until_deletion(21);
    s.set_last_maintenance_day(DayNumber(shape.now, shape.start_year));
    s.set_cabal_regeneration(200);
    s.set_sector_count(sectors);
    file.Write(1, s.raw);
    for (int r = 2; r <= L; ++r) file.Write(r, RawRecord());
    for (int sector = 1; sector <= sectors; ++sector) {
      SectorRecord rec;
      for (int k = 1; k <= kWarps; ++k) rec.set_warp(k, shape.warps[sector - 1][k - 1]);
      if (sector == 1 && shape.ports > 0) rec.set_port(1);
      file.Write(P + sector, rec.raw);
    }
    if (shape.ports > 0) {
      PortRecord sol;
      sol.set_name("Sol");
      sol.set_port_class(1);
      file.Write(S + 1, sol.raw);
    }
  }
  {
    EventFile events(retry, clock, true);
    events.Write(1, EventMessage{1, 0, 0, 0, 0});
    for (int r = 2; r <= 100; ++r) events.Write(r, EventMessage{});
    RadioFile radio(retry, clock, true);
    radio.Write(1, RadioMessage{2, 0, 0, RadioText("")});
    radio.Write(2, RadioMessage{});
  }
  OpenDataFile(game);
  game.Today = DayNumber(shape.now, shape.start_year);
}

Universe::~Universe() {
  // The game lets go of the data file before its directory is removed; errors are ignored because
  // a destructor must not throw.
  game.data.reset();
  std::error_code ignored;
  std::filesystem::current_path(old_dir_, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

Node::Node() : kit(retry, clock), term(kit), game(term, clock, random) { OpenDataFile(game); }

void PutShip(Game& game, int p, int s) {
  RemoveShip(game, p);
  // PlaceShip is given no sector, so the new one is stored in the record first; a true result
  // means no cell was free.
  game.Data().UpdatePlayer(p, [&](PlayerRecord& r) { r.set_sector(s); });
  if (PlaceShip(game, p)) throw std::runtime_error("no free occupant cell");
}

int Universe::AddPlayer(int p, const std::string& name, int sector) {
  game.Data().UpdatePlayer(p, [&](PlayerRecord& r) {
    r.set_name(name);
    r.set_sector(sector);
    r.set_last_day_on(game.Today);
    r.set_turns_left(game.Data().settings().turns_per_day());
    r.set_fighters(20);
    r.set_holds(20);
    r.set_credits(200);
  });
  if (PlaceShip(game, p)) throw std::runtime_error("no free occupant cell");
  return p;
}

void Universe::AddTeams(int n) {
  DataFile& data = game.Data();
  const RecordMap m = data.map();
  // The records are written before the count is raised, so it never covers one that is not there:
  // with 107 as the last planet record and no teams yet, n = 2 writes 108 and 109.
  for (int t = m.team_record_count + 1; t <= m.team_record_count + n; ++t) {
    data.Write(m.last_planet_record + t, RawRecord());
  }
  data.UpdateSettings([&](GameSettings& s) { s.set_team_record_count(m.team_record_count + n); });
  data.ReadSettings();
}

void RunNodesAtOnce(int count, const std::function<int(int node)>& node) {
  // The nodes start together when the parent closes the pipe.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      char c;
      // Nothing is ever written: read returns 0 once every write end is closed, which is why each
      // child closes its own copy first.
      while (::read(start[0], &c, 1) > 0) {
      }
      // Stays 3 when node throws. _exit then skips the destructors, or a child would remove the
      // directory of a Universe it inherited from the parent.
      int status = 3;
      try {
        status = node(i);
      } catch (...) {
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace dh::testing
