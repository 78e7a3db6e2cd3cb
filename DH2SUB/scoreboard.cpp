#include "DH2SUB/scoreboard.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>

#include "DH2SUB/utility.h"
#include "store/mbf.h"
#include "store/num.h"
#include "store/text_file.h"

namespace dh {
namespace {

constexpr float kEmptySlot = -1;

// The ranking one view of the players and sectors gives, for the player
// records 2 ... P (index r - 2): the value of each (-1 an empty slot), the
// team it counts for (0 none) and its rank_next; and the ranked records in
// order.
struct Ranking {
  std::vector<float> value;
  std::vector<int> team;
  std::vector<int> next;
  std::vector<int> order;
};

int TeamOf(const PlayerRecord& p) { return p.on_team() == 1 ? p.team() : 0; }

float ShipValue(const PlayerRecord& p, ShieldsCount shields) {
  // Looked up once: every ranking values every ship.
  static const float kOrePrice = InfoOf(kOre).base_price, kOrganicsPrice = InfoOf(kOrganics).base_price,
                     kEquipmentPrice = InfoOf(kEquipment).base_price;
  if (p.name_length() == 0) return kEmptySlot;
  if (p.killed_by() != 0) return 0;
  float v = static_cast<float>(p.fighters()) * 100;
  v += static_cast<float>(p.holds()) * 500;
  v += static_cast<float>(p.ore()) * kOrePrice;
  v += static_cast<float>(p.organics()) * kOrganicsPrice;
  v += static_cast<float>(p.equipment()) * kEquipmentPrice;
  if (shields == ShieldsCount::kYes) v += static_cast<float>(p.shields()) * 100;
  v += p.credits();
  return v;
}

// A key that orders values from the highest down. Values as the file holds
// them are finite, and their zero is +0.
std::uint32_t RankKey(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  return bits >> 31 ? bits : ~(bits | 0x80000000u);
}

// The records in order of their keys, and in record order among equal keys:
// a stable sort, 11 bits of the key at a time from the lowest.
std::vector<int> SortedByKey(std::vector<std::pair<std::uint32_t, int>> keyed) {
  constexpr int kDigitBits = 11;
  constexpr std::uint32_t kDigit = (1u << kDigitBits) - 1;
  std::vector<std::pair<std::uint32_t, int>> sorted(keyed.size());
  for (int shift = 0; shift < 32; shift += kDigitBits) {
    std::vector<std::size_t> start((1u << kDigitBits) + 1, 0);
    for (const auto& k : keyed) ++start[(k.first >> shift & kDigit) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const auto& k : keyed) sorted[start[k.first >> shift & kDigit]++] = k;
    keyed.swap(sorted);
  }
  std::vector<int> records;
  records.reserve(keyed.size());
  for (const auto& k : keyed) records.push_back(k.second);
  return records;
}

// rank_value always, rank_next only on a listed record.
void SetRankFields(PlayerRecord& rec, float value, int next) {
  rec.set_rank_value(value);
  if (value != kEmptySlot) rec.set_rank_next(next);
}

// The ranking of the players as they stand, from shared reads only: any
// number of nodes rank at once. Descending value; equal values in record
// order.
Ranking View(Game& game, ShieldsCount shields) {
  DataFile& data = game.Data();
  Ranking ranking;
  const int P = data.map().last_player_record;
  const std::size_t players = static_cast<std::size_t>(data.map().players());
  // Each value as the record will hold it, sector by sector.
  std::vector<float>& value = ranking.value;
  value.reserve(players);
  ranking.team.reserve(players);
  // The players copied under one shared lock, and valued once it is let go:
  // other nodes' changes of players wait only for the copy.
  for (const PlayerRecord& p : data.ReadRangeAs<PlayerRecord>(2, P)) {
    value.push_back(MbfRounded(ShipValue(p, shields)));
    ranking.team.push_back(TeamOf(p));
  }
  for (const SectorRecord& sector : data.ReadSectors()) {
    const int owner = sector.fighter_owner();
    // An owner beyond the player records (a hand-edited sector) counts for nobody.
    if (sector.fighters() != 0 && owner >= 2 && owner <= P) {
      value[owner - 2] = MbfRounded(value[owner - 2] + static_cast<float>(sector.fighters()) * 100);
    }
  }
  std::vector<std::pair<std::uint32_t, int>> keyed;
  keyed.reserve(players);
  for (int r = 2; r <= P; ++r) {
    if (value[r - 2] != kEmptySlot) keyed.emplace_back(RankKey(value[r - 2]), r);
  }
  ranking.order = SortedByKey(std::move(keyed));
  ranking.next.assign(players, -1);
  for (std::size_t i = 0; i + 1 < ranking.order.size(); ++i) ranking.next[ranking.order[i] - 2] = ranking.order[i + 1];
  return ranking;
}

// Writes the ranking's rank_value and rank_next into the records that hold
// others, and only those fields, so a change another node makes meanwhile
// is kept. The caller holds kRankingGuard: the records hold what the last
// ranking stored, whole.
void Store(DataFile& data, const Ranking& ranking) {
  const std::vector<float>& value = ranking.value;
  const std::vector<int>& next = ranking.next;
  std::vector<int> changed;
  data.ViewPlayers([&](int r, const PlayerRecord& p) {
    const std::size_t i = static_cast<std::size_t>(r - 2);
    if (p.rank_value() != value[i] || (value[i] != kEmptySlot && p.rank_next() != next[i])) changed.push_back(r);
  });
  data.UpdatePlayers(changed, [&](int r, PlayerRecord& p) { SetRankFields(p, value[r - 2], next[r - 2]); });
}

// A ranking viewed, then stored under the exclusive guard; and, when asked,
// the player records read before the guard goes, as that ranking left them.
Ranking Rank(Game& game, ShieldsCount shields, std::vector<PlayerRecord>* stored = nullptr) {
  const Ranking ranking = View(game, shields);
  DataFile& data = game.Data();
  const RecordFile::Guard guard(data.file(), kRankingGuard);
  Store(data, ranking);
  if (stored != nullptr) *stored = data.ReadRangeAs<PlayerRecord>(2, data.map().last_player_record);
  return ranking;
}

// Whether the scoreboard at path shows a view taken at or after `viewed`:
// WriteScoreboard stamps its file with the moment of its view, so its
// modification time lies between then and now (a time still to come is no
// view's).
bool NewerWritten(const std::string& path, const timespec& viewed) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto before = [](const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
  };
  return !before(st.st_mtim, viewed) && !before(now, st.st_mtim);
}

std::vector<TeamRank> RankTeamsOf(const Ranking& ranking, int teams) {
  std::vector<TeamRank> table(teams > 0 ? teams : 0);
  for (int t = 1; t <= teams; ++t) table[t - 1].team = t;
  for (std::size_t i = 0; i < ranking.team.size(); ++i) {
    const int t = ranking.team[i];
    if (t >= 1 && t <= teams) table[t - 1].value += ranking.value[i];
  }
  SortTeams(table);
  return table;
}


}  // namespace

int RankPlayers(Game& game, std::vector<PlayerRecord>* ranked) {
  const Ranking ranking = Rank(game, ShieldsCount::kYes, ranked);
  // A progress dot for every 20th record of each of the three passes, once
  // the ranking's guard is let go.
  if (!game.RankingQuiet) {
    const int players = game.Map().players(), sectors = game.Map().sectors();
    for (int dot = 0; dot < players / 20 + sectors / 20 + players / 20; ++dot) ShowDot(game);
  }
  return ranking.order.empty() ? 0 : ranking.order.front();
}

std::vector<int> RankByWorth(Game& game, ShieldsCount shields) { return Rank(game, shields).order; }

void SortTeams(std::vector<TeamRank>& table) {
  const std::size_t n = table.size();
  if (n < 2) return;
  // The exchanges for the first entry leave the least value there.
  for (std::size_t j = 1; j < n; ++j) {
    if (table[j].value < table[0].value) std::swap(table[0], table[j]);
  }
  // Those for each later entry, with the ones before it in descending order,
  // move it behind every entry worth as much or more, and the first entry of
  // each run of equal value below it to the end of its run; after it they
  // exchange nothing. Here each run is a ring, turned once for every entry
  // later put above it (counted by value rank in a Fenwick tree).
  std::vector<double> values;
  values.reserve(n);
  for (const TeamRank& t : table) values.push_back(t.value);
  std::sort(values.begin(), values.end(), std::greater<>());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  std::vector<int> placed(values.size() + 1, 0);
  auto placed_above = [&](std::size_t rank) {
    int count = 0;
    for (std::size_t i = rank; i > 0; i -= i & -i) count += placed[i];
    return count;
  };
  struct Run {
    std::vector<TeamRank> ring;  // the run in order from ring[first]
    std::size_t first = 0;
    int turned = 0;  // entries placed above the run when it was last turned
  };
  std::vector<Run> runs(values.size());
  auto turn = [&](std::size_t rank) {
    Run& run = runs[rank];
    const int above = placed_above(rank);
    if (!run.ring.empty()) run.first = (run.first + static_cast<std::size_t>(above - run.turned)) % run.ring.size();
    run.turned = above;
  };
  for (const TeamRank& t : table) {
    const auto at_value = std::lower_bound(values.begin(), values.end(), t.value, std::greater<>());
    const auto rank = static_cast<std::size_t>(at_value - values.begin());
    turn(rank);
    Run& run = runs[rank];
    if (run.first == 0) {
      run.ring.push_back(t);
    } else {
      run.ring.insert(run.ring.begin() + static_cast<std::ptrdiff_t>(run.first++), t);
    }
    for (std::size_t i = rank + 1; i < placed.size(); i += i & -i) ++placed[i];
  }
  std::size_t at = 0;
  for (std::size_t rank = 0; rank < runs.size(); ++rank) {
    turn(rank);
    const Run& run = runs[rank];
    for (std::size_t k = 0; k < run.ring.size(); ++k) table[at++] = run.ring[(run.first + k) % run.ring.size()];
  }
}

std::string RankingLine(int rank, const PlayerRecord& p) {
  // Built in one string: the computer's ranking makes one for every player.
  std::string line;
  line.reserve(4 + 14 + 5 + 3 + kTextWidth);
  auto column = [&line](const std::string& text, std::size_t width) {
    if (text.size() < width) line.append(width - text.size(), ' ');
    line += text;
  };
  column(Num(rank), 4);
  column(Num(p.rank_value()), 14);
  column(p.on_team() == 1 ? Num(p.team()) : std::string(), 5);
  line += "   ";
  line += p.name();
  return line;
}

std::vector<TeamRank> RankTeams(Game& game) {
  DataFile& data = game.Data();
  Ranking stored;
  data.ScanPlayers(2, [&](int, const PlayerRecord& p) {
    stored.value.push_back(p.rank_value());
    stored.team.push_back(TeamOf(p));
    return false;
  });
  return RankTeamsOf(stored, data.ReadAs<GameSettings>(1).team_record_count());
}

void WriteScoreboard(Game& game, const std::string& path) {
  OpenDataFile(game);
  DataFile& data = game.Data();
  game.RankingQuiet = true;
  const DateTime now = game.clock.Now();
  timespec viewed{};
  ::clock_gettime(CLOCK_REALTIME, &viewed);
  std::vector<std::string> lines = {
      "", "  D R I F T H A U L   I I - 500T   S C O R E B O A R D  ", "",
      "Last updated at: " + DateText(now) + " " + TimeText(now), ""};
  const Ranking ranking = View(game, ShieldsCount::kYes);
  lines.insert(lines.end(), {"Player Rankings", "Rank     Value      Team   Player",
                             "==== ============= ====== ================"});
  {
    const RecordFile::Lock view(data.file(), 2, data.map().last_player_record, RecordFile::Access::kShared);
    for (std::size_t i = 0; i < ranking.order.size() && i < 10; ++i) {
      const int r = ranking.order[i];
      PlayerRecord p = data.ReadHeldAs<PlayerRecord>(r);
      p.set_rank_value(ranking.value[static_cast<std::size_t>(r - 2)]);  // as it is stored
      lines.push_back(RankingLine(static_cast<int>(i) + 1, p));
    }
  }
  lines.insert(lines.end(), {"", "Team Rankings", "Rank     Value      Team", "==== ============= ======"});
  const std::vector<TeamRank> teams = RankTeamsOf(ranking, data.settings().team_record_count());
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (teams[i].value > 0) {
      lines.push_back(RightJustified(Num(static_cast<double>(i + 1)), 4) + RightJustified(Num(teams[i].value), 14) +
                      RightJustified(Num(teams[i].team), 4));
    }
  }
  // Only storing the ranking and putting the new file in the old one's
  // place exclude other nodes, under the ranking guard; a leaver who finds
  // there a scoreboard viewed after his own does neither. The file is not
  // waited onto the disk: every leaver makes it again from the data file,
  // and a flush at every exit makes every other node's writes to the data
  // file wait for the disk with it.
  std::optional<RecordFile::Guard> guard;
  if (path.empty()) {
    guard.emplace(data.file(), kRankingGuard);
    Store(data, ranking);
    return;
  }
  // A newer scoreboard stays the newer one: found before the file is made,
  // nothing needs making nor waiting for.
  if (NewerWritten(path, viewed)) return;
  WriteTextFile(path, lines,
                {.modified = viewed, .before_rename = [&] {
                   guard.emplace(data.file(), kRankingGuard);
                   if (NewerWritten(path, viewed)) return false;
                   Store(data, ranking);
                   return true;
                 },
                 .after_rename = [&] { guard.reset(); },
                 .flushed = false});
}

}  // namespace dh
