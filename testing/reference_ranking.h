#pragma once
// The ranking pass done record by record on the file, as the game once did
// it: the yardstick for RankPlayers in tests and benchmarks.
#include "DH2SUB/game.h"

namespace dh::testing {

// Writes rank_value and rank_next of every player record; returns the head
// of the list, 0 when no player is ranked.
int ReferenceRankPlayers(Game& game);

}  // namespace dh::testing
