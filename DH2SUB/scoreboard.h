#pragma once
// Ranking the players and teams, and the scoreboard file.
#include <string>
#include <vector>

#include "DH2SUB/game.h"

namespace dh {

// One position of the team ranking: team_index and team_value.
struct TeamRank {
  int team = 0;
  double value = 0;
};

// Writes rank_value and rank_next of every player record; returns the record
// of the best player, 0 when there is none. ranked, when given, receives the
// player records (from record 2) as this ranking left them, before another
// node can store a ranking of its own: the list to show from the head.
int RankPlayers(Game& game, std::vector<PlayerRecord>* ranked = nullptr);
// Whether a ship's shields count towards its worth: in the game's ranking
// they do, in the sysop's report they do not.
enum class ShieldsCount { kYes, kNo };
// The ranking pass of RankPlayers, valuing ships as asked and showing no
// progress: rank_value and rank_next written where they change, under the
// ranking guard. The ranked player records, best first, equal worth in
// record order.
std::vector<int> RankByWorth(Game& game, ShieldsCount shields);
// A player's line of the ranking, on the scoreboard and on the computer's
// screen: rank, value, team number (blank when on no team) and name.
std::string RankingLine(int rank, const PlayerRecord& p);
// Sorts the table into descending value. Teams of equal value are left in
// the order the scoreboard has always shown: that of exchanging entries i and
// j whenever j is worth less than i, for every i and, within it, every j.
void SortTeams(std::vector<TeamRank>& table);
// The teams 1 ... team_record_count in ranking order, each valued at the sum
// of its members' rank_value.
std::vector<TeamRank> RankTeams(Game& game);
// Reopens the data file, ranks the players and teams and writes the
// scoreboard to path (an empty one means no scoreboard file), replaced
// whole. The ranking is made from shared reads; only storing it and
// replacing the file exclude other nodes. When the file there already shows
// a ranking viewed after this one, neither is done: it is newer.
void WriteScoreboard(Game& game, const std::string& path);

}  // namespace dh
