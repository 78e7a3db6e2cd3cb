#include <string>
#include <vector>

#include "DH2SUB/path.h"
#include "DH2SUB/scoreboard.h"
#include "DH500T/computer/computer.h"
#include "store/num.h"

namespace dh {
namespace {

// The ranking list as stored, from its first record along rank_next. Read
// under the ranking guard, so that a ranking on another node is seen whole;
// a link that leaves the player records ends the list.
std::vector<PlayerRecord> ReadRankingList(Game& game, int head) {
  DataFile& data = game.Data();
  const int P = data.map().last_player_record;
  std::vector<PlayerRecord> list;
  RecordFile::Guard guard(data.file(), kRankingGuard);
  for (int r = head; r >= 2 && r <= P && static_cast<int>(list.size()) < P - 1; r = list.back().rank_next()) {
    list.push_back(data.ReadPlayer(r));
  }
  return list;
}

}  // namespace

void SectorFinder(Game& game) {
  Terminal& term = game.term;
  const int start = game.CurrentSector;
  const std::optional<int> to = AskSector(game, "What sector do you want to get to? ");
  if (!to) return;
  if (*to == start) {
    term.ShowLine("You are in that sector.");
    return;
  }
  term.ShowLine("");
  term.ShowText("Computing shortest path.");
  FindPath(game, start, *to, game.MaintenanceRunning);
  const std::vector<int>& level = game.path.level;
  if (start < 1 || start >= static_cast<int>(level.size()) || level[start] == 0) {
    term.ShowLine("There was an error in computation between sectors.");
    return;
  }
  term.ShowLine("");
  term.ShowLine("The shortest path from sector" + Num(start) + " to sector" + Num(*to) + " is:");
  std::string path = Num(start);
  for (int x = level[start]; x != 0; x = level[x]) path += " -" + Num(x);
  term.ShowLine(path);
}

void RankingTable(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.ShowText("Ranking players.");
  const std::vector<PlayerRecord> ranked = ReadRankingList(game, RankPlayers(game));
  term.ShowLine("");
  const DateTime now = game.clock.Now();
  term.Color(kGreen);
  term.NewLineFirst = 1;
  term.ShowLine("Player Rankings: (" + DateText(now) + ") [" + TimeText(now) + "]");
  term.Color(kMagenta);
  term.ShowLine("Rank     Value      Team  Player");
  term.Color(kWhite);
  term.ShowLine("==== ============= ====== ======");
  int rank = 0;
  for (const PlayerRecord& p : ranked) {
    term.Color(kGreen);
    term.ShowLine(RankingLine(++rank, p));
  }
}

}  // namespace dh
