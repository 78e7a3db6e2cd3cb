/*
 * Two displays for the player: the shortest chain of warps to a chosen sector, and the table of
 * player ranks. Each first has a calculation done, by FindPath or RankPlayers, and then follows
 * the links it leaves, through game.path.level or through rank_next in the player records.
 */
#include <string>
#include <vector>

#include "DH2SUB/path.h"
#include "DH2SUB/scoreboard.h"
#include "DH500T/computer/computer.h"
#include "store/num.h"

namespace dh {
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
  // FindPath's failure shows only as 0 at the start. The bounds come first, so that the index is
  // valid.
  if (start < 1 || start >= static_cast<int>(level.size()) || level[start] == 0) {
    term.ShowLine("There was an error in computation between sectors.");
    return;
  }
  term.ShowLine("");
  term.ShowLine("The shortest path from sector" + Num(start) + " to sector" + Num(*to) + " is:");
  std::string path = Num(start);
  // level[x] is the sector after x, and 0 ends the chain: from 1 to 6 the text grows to " 1 - 2 -
  // 5 - 6".
  for (int x = level[start]; x != 0; x = level[x]) path += " -" + Num(x);
  term.ShowLine(path);
}

void RankingTable(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.ShowText("Ranking players.");
  std::vector<PlayerRecord> players;
  const int head = RankPlayers(game, &players);
  term.ShowLine("");
  const DateTime now = game.clock.Now();
  term.Color(kGreen);
  term.NewLineFirst = 1;
  term.ShowLine("Player Rankings: (" + DateText(now) + ") [" + TimeText(now) + "]");
  term.Color(kMagenta);
  term.ShowLine("Rank     Value      Team  Player");
  term.Color(kWhite);
  term.ShowLine("==== ============= ====== ======");
  // The list from its first record along rank_next; a link that leaves the
  // player records ends it.
  const int last = game.Map().last_player_record;
  int rank = 0;
  // Record r is element r - 2. The rank limit ends a chain that loops: with last 11, ten rows at
  // most.
  for (int r = head; r >= 2 && r <= last && rank < last - 1; r = players[static_cast<std::size_t>(r - 2)].rank_next()) {
    term.Color(kGreen);
    term.ShowLine(RankingLine(++rank, players[static_cast<std::size_t>(r - 2)]));
  }
}

}  // namespace dh
