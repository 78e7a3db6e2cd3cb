#include "DH2SUB/scoreboard.h"

#include <algorithm>

#include "DH2SUB/utility.h"
#include "store/num.h"
#include "store/text_file.h"

namespace dh {
namespace {

constexpr float kEmptySlot = -1;

// The player records 2 ... P as ranked (index r - 2), and the ranked records
// in order.
struct Ranking {
  std::vector<PlayerRecord> players;
  std::vector<int> order;
};

// A progress dot after every 20th record of a pass.
void Progress(Game& game, int handled) {
  if (handled % 20 == 0 && game.RankingQuiet != 1) ShowDot(game);
}

float ShipValue(const PlayerRecord& p) {
  if (p.name_length() == 0) return kEmptySlot;
  if (p.killed_by() != 0) return 0;
  float v = static_cast<float>(p.fighters()) * 100;
  v += static_cast<float>(p.holds()) * 500;
  for (const Commodity c : kTradeGoods) v += static_cast<float>(p.cargo(c)) * InfoOf(c).base_price;
  v += static_cast<float>(p.shields()) * 100;
  v += p.credits();
  return v;
}

// Reads every player and sector record once and writes every player record
// once. Descending rank_value; equal values in record order.
Ranking Rank(Game& game) {
  DataFile& data = game.Data();
  RecordFile::Guard guard(data.file(), kRankingGuard);
  const int P = data.map().P;
  Ranking ranking;
  ranking.players.reserve(P - 1);
  for (int r = 2; r <= P; ++r) {
    PlayerRecord p = data.ReadPlayer(r);
    p.set_rank_value(ShipValue(p));
    ranking.players.push_back(p);
    Progress(game, r - 1);
  }
  for (int s = 1; s <= data.map().sectors(); ++s) {
    const SectorRecord sector = data.ReadSector(s);
    const int owner = sector.fighter_owner();
    // An owner beyond the player records (a hand-edited sector) counts for nobody.
    if (sector.fighters() != 0 && owner >= 2 && owner <= P) {
      PlayerRecord& p = ranking.players[owner - 2];
      p.set_rank_value(p.rank_value() + static_cast<float>(sector.fighters()) * 100);
    }
    Progress(game, s);
  }
  for (int r = 2; r <= P; ++r) {
    if (ranking.players[r - 2].rank_value() != kEmptySlot) ranking.order.push_back(r);
  }
  std::stable_sort(ranking.order.begin(), ranking.order.end(), [&](int a, int b) {
    return ranking.players[a - 2].rank_value() > ranking.players[b - 2].rank_value();
  });
  for (std::size_t i = 0; i < ranking.order.size(); ++i) {
    ranking.players[ranking.order[i] - 2].set_rank_next(i + 1 < ranking.order.size() ? ranking.order[i + 1] : -1);
  }
  for (int r = 2; r <= P; ++r) {
    const PlayerRecord& ranked = ranking.players[r - 2];
    const bool listed = ranked.rank_value() != kEmptySlot;
    data.UpdatePlayer(r, [&](PlayerRecord& p) {
      p.set_rank_value(ranked.rank_value());
      if (listed) p.set_rank_next(ranked.rank_next());
    });
    Progress(game, r - 1);
  }
  return ranking;
}

std::vector<TeamRank> RankTeamsOf(const std::vector<PlayerRecord>& players, int teams) {
  std::vector<TeamRank> table(teams > 0 ? teams : 0);
  for (int t = 1; t <= teams; ++t) table[t - 1].team = t;
  for (const PlayerRecord& p : players) {
    if (p.on_team() == 1 && p.team() >= 1 && p.team() <= teams) table[p.team() - 1].value += p.rank_value();
  }
  for (auto& i : table) {
    for (auto& j : table) {
      if (j.value < i.value) std::swap(i, j);
    }
  }
  return table;
}

std::string Justified(std::string text, int width) {
  RightJustify(text, width);
  return text;
}

}  // namespace

int RankPlayers(Game& game) {
  const Ranking ranking = Rank(game);
  return ranking.order.empty() ? 0 : ranking.order.front();
}

std::string RankingLine(int rank, const PlayerRecord& p) {
  return Justified(Num(rank), 4) + Justified(Num(p.rank_value()), 14) +
         (p.on_team() == 1 ? Justified(Num(p.team()), 5) : std::string(5, ' ')) + "   " + p.name();
}

std::vector<TeamRank> RankTeams(Game& game) {
  DataFile& data = game.Data();
  std::vector<PlayerRecord> players;
  for (int r = 2; r <= data.map().P; ++r) players.push_back(data.ReadPlayer(r));
  return RankTeamsOf(players, data.ReadAs<GameSettings>(1).team_record_count());
}

void WriteScoreboard(Game& game, const std::string& path) {
  OpenDataFile(game);
  game.RankingQuiet = 1;
  const DateTime now = game.clock.Now();
  std::vector<std::string> lines = {
      "", "  D R I F T H A U L   I I - 500T   S C O R E B O A R D  ", "",
      "Last updated at: " + DateText(now) + " " + TimeText(now), ""};
  const Ranking ranking = Rank(game);
  lines.insert(lines.end(), {"Player Rankings", "Rank     Value      Team   Player",
                             "==== ============= ====== ================"});
  for (std::size_t i = 0; i < ranking.order.size() && i < 10; ++i) {
    lines.push_back(RankingLine(static_cast<int>(i) + 1, ranking.players[ranking.order[i] - 2]));
  }
  lines.insert(lines.end(), {"", "Team Rankings", "Rank     Value      Team", "==== ============= ======"});
  const std::vector<TeamRank> teams = RankTeamsOf(ranking.players, game.Data().settings().team_record_count());
  for (std::size_t i = 0; i < teams.size(); ++i) {
    if (teams[i].value > 0) {
      lines.push_back(Justified(Num(static_cast<double>(i + 1)), 4) + Justified(Num(teams[i].value), 14) +
                      Justified(Num(teams[i].team), 4));
    }
  }
  if (!path.empty()) WriteTextFile(path, lines);
}

}  // namespace dh
