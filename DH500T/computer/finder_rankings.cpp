#include <string>
#include <vector>

#include "DH2SUB/path.h"
#include "DH2SUB/scoreboard.h"
#include "DH500T/computer/computer.h"
#include "store/num.h"

namespace dh {
namespace {

// The player records, read in one go under the ranking guard, so that a
// ranking on another node is seen whole.
std::vector<PlayerRecord> ReadRankedPlayers(Game& game) {
  DataFile& data = game.Data();
  RecordFile::Guard guard(data.file(), kRankingGuard);
  return data.ReadRangeAs<PlayerRecord>(2, data.map().P);
}

// How many lines ahead of its own a ranked record is fetched.
constexpr std::size_t kFetchAhead = 8;

// The records of the list from `head` along rank_next; a link that leaves
// the player records (2 ... P) ends it. The links are taken out in file
// order first, so that no step of the walk waits on memory.
std::vector<int> RankedOrder(const std::vector<PlayerRecord>& players, int head) {
  std::vector<int> next(players.size());
  for (std::size_t i = 0; i < players.size(); ++i) next[i] = players[i].rank_next();
  const int P = static_cast<int>(players.size()) + 1;
  std::vector<int> order;
  for (int r = head; r >= 2 && r <= P && order.size() < players.size(); r = next[static_cast<std::size_t>(r - 2)]) {
    order.push_back(r);
  }
  return order;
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
  const int head = RankPlayers(game);
  const std::vector<PlayerRecord> players = ReadRankedPlayers(game);
  term.ShowLine("");
  const DateTime now = game.clock.Now();
  term.Color(kGreen);
  term.NewLineFirst = 1;
  term.ShowLine("Player Rankings: (" + DateText(now) + ") [" + TimeText(now) + "]");
  term.Color(kMagenta);
  term.ShowLine("Rank     Value      Team  Player");
  term.Color(kWhite);
  term.ShowLine("==== ============= ====== ======");
  const std::vector<int> order = RankedOrder(players, head);
  for (std::size_t i = 0; i < order.size(); ++i) {
    // In rank order the records lie scattered: each of the cache lines of
    // a record a few lines on is fetched while this one is sent.
    if (i + kFetchAhead < order.size()) {
      const std::uint8_t* ahead = players[static_cast<std::size_t>(order[i + kFetchAhead] - 2)].raw.bytes.data();
      for (const int at : {0, 64, kRecordSize - 1}) __builtin_prefetch(ahead + at);
    }
    term.Color(kGreen);
    term.ShowLine(RankingLine(static_cast<int>(i) + 1, players[static_cast<std::size_t>(order[i] - 2)]));
  }
}

}  // namespace dh
