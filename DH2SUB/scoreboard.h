#pragma once
// Ranking the players and teams, and the scoreboard file.
#include <string>

#include "DH2SUB/game.h"

namespace dh {

// Writes rank_value and rank_next of every player record; returns the record
// of the best player, 0 when there is none.
int RankPlayers(Game& game);
// Writes the scoreboard to file_spec (an empty one means no scoreboard file).
void WriteScoreboard(Game& game, const std::string& file_spec);

}  // namespace dh
