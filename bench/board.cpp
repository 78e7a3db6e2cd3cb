/*
 * Builds a game directory full of players for the benchmarks and lets them work inside it. The
 * Board constructor feeds scripted answers to the directory's set-up, has Fill write players,
 * sectors and teams straight into the data file, and then ranks the result from a newly opened
 * node. BoardNode changes the current directory of the whole process, so nodes must end in the
 * reverse of the order they began.
 */
#include "bench/board.h"

#include <filesystem>
#include <random>
#include <vector>

#include "DH2SUB/scoreboard.h"
#include "DH2SUB/utility.h"
#include "store/data_file.h"
#include "store/raw_record.h"
#include "testing/test_dir.h"

namespace dh::bench {
namespace {

// One line for each prompt, in the dialogue's order: continue, password, turns (empty, so 30),
// players, scoreboard file, idle minutes, no aliases, and the time limit.
std::string Answers(int players) {
  return "Y\nsecret\n\n" + std::to_string(players) + "\n" + kScoreboard + "\n15\nN\n60\n";
}

// Fills every player record but the last, the occupant lists, the guards and
// the teams.
void Fill(DataFile& data, int day) {
  const RecordMap m = data.map();
  // Seeded by the board's size, so a given size gets the same dice each time. Adding or moving a
  // pick changes everything drawn after it.
  std::mt19937 rng(static_cast<unsigned>(m.last_player_record));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<SectorRecord> before = data.ReadSectors();
  auto cabal_holds = [&](int s) { return before[s - 1].fighters() != 0 || s == kCabalBase; };
  std::vector<int> head(static_cast<std::size_t>(m.sectors()) + 1, 0);
  std::vector<int> alive;
  // Team records end where record numbers do, at the largest 16-bit number.
  const int most_teams = kHighestInt - m.last_planet_record;
  std::vector<int> members;
  int wanted = 0;
  data.UpdateRangeAs<PlayerRecord>(2, m.last_player_record - 1, [&](int p, PlayerRecord& r) {
    r = PlayerRecord();
    r.set_name("Player " + std::to_string(p));
    r.set_last_day_on(day);
    r.set_turns_left(pick(data.settings().turns_per_day() + 1));
    r.set_fighters(pick(500));
    r.set_holds(20 + pick(kMostHolds - 20 + 1));
    // Each draw is limited by the space left, so cargo can't exceed the holds: with 40 holds, ore
    // is at most 20, and after 20 ore organics are at most 10.
    r.set_ore(pick(r.holds() / 2 + 1));
    r.set_organics(pick((r.holds() - r.ore()) / 2 + 1));
    r.set_equipment(pick(r.empty_holds() + 1));
    r.set_credits(static_cast<float>(pick(70000)));
    if (pick(20) == 0) r.set_cloaking(10 + pick(491));
    if (pick(4) == 0) {
      // A new team starts once the latest has reached its wanted size. At the limit of team
      // records none is added, and the test below leaves the player out if the last team is full.
      if (members.empty() || members.back() == wanted) {
        if (static_cast<int>(members.size()) < most_teams) members.push_back(0);
        wanted = pick(3) == 0 ? 3 : kMostTeamMembers;
      }
      if (!members.empty() && members.back() < wanted) {
        ++members.back();
        r.set_on_team(1);
        r.set_team(static_cast<int>(members.size()));
      }
    }
    if (pick(50) == 0) {
      r.set_killed_by(kCabal);
      // Leaves before a sector is chosen, so a destroyed player is in no occupant list and owns no
      // guards, though a team he joined still counts him.
      return;
    }
    int s = 1 + pick(m.sectors());
    while (cabal_holds(s)) s = 1 + pick(m.sectors());
    r.set_sector(s);
    r.set_occupant_player(p);
    // Pushes the player onto the front of the sector's list. If 5 and then 9 land in one sector,
    // head is 9, 9 points to 5, and 5 to 0.
    r.set_occupant_next(head[s]);
    head[s] = p;
    alive.push_back(p);
  });
  data.UpdateRangeAs<SectorRecord>(m.last_player_record + 1, m.last_sector_record, [&](int n, SectorRecord& r) {
    const int s = n - m.last_player_record;
    r.set_occupants(head[s]);
    // The occupants are set before this return because every sector needs them. The test for an
    // empty alive also keeps pick from dividing by zero.
    if (s % 10 != 0 || InUnion(s) || cabal_holds(s) || alive.empty()) return;
    r.set_fighters(1 + pick(100));
    r.set_fighter_owner(alive[pick(static_cast<int>(alive.size()))]);
  });
  for (std::size_t t = 0; t < members.size(); ++t) {
    TeamRecord team;
    team.set_active(1);
    team.set_members(members[t]);
    team.set_password("crew");
    data.Write(m.last_planet_record + static_cast<int>(t) + 1, team.raw);
  }
  data.UpdateSettings([&](GameSettings& s) { s.set_team_record_count(static_cast<int>(members.size())); });
}

std::string ChangeTo(const std::filesystem::path& dir) {
  std::string old = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  return old;
}

}  // namespace

Board::Board(int players, int days_ago) : dir(Answers(players), "") {
  {
    BoardNode board(*this);
    DataFile& data = board.game.Data();
    const int day = DayNumber(board.game) - days_ago;
    data.UpdateSettings([&](GameSettings& s) { s.set_last_maintenance_day(day); });
    data.ReadSettings();
    Fill(data, day);
  }
  // The exit of the last call ranks the board as it now stands.
  BoardNode board(*this);
  WriteScoreboard(board.game, kScoreboard);
}

bool Board::Checked(benchmark::State& state) {
  const e2e::Outcome check = dir.Run(e2e::GameDir::Program("DHCHECK"), {}, "", e2e::Call{});
  if (check.status != 0) state.SkipWithError(("DHCHECK on the board: " + check.out + check.err).c_str());
  return check.status == 0;
}

std::string Board::Save(const std::string& name) const { return FileBytes(dir.path() / name); }

void Board::Restore(const std::string& name, const std::string& bytes) const { PutFile(dir.path() / name, bytes); }

// old_dir_ is declared ahead of node, so the directory has changed before the node is built.
BoardNode::BoardNode(const Board& board) : old_dir_(ChangeTo(board.dir.path())) {}

BoardNode::~BoardNode() {
  std::error_code ignored;
  // The overload with an error code is used because a destructor must not throw.
  std::filesystem::current_path(old_dir_, ignored);
}

}  // namespace dh::bench
