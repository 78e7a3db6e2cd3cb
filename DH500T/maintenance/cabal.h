#pragma once
// The Cabal's fleets: nine groups of Cabal fighters (fighter_owner -1). Group
// g is kept in the record of sector g: its location in cabal_location (0 = it
// does not exist) and, for the wandering groups 3 to 5, its goal in
// cabal_goal. A group's size is the fighters of its sector, read at each run.
#include <array>

#include "DH2SUB/game.h"

namespace dh {

// The group table of one run, indexed by group 1 ... kCabalGroups.
struct CabalGroups {
  std::array<int, kCabalGroups + 1> location{};
  std::array<int, kCabalGroups + 1> size{};
};

// Regenerates the Cabal, restores its base, forms its groups and moves them,
// striking the players they meet; stores each group's location in
// cabal_location of sector records 1 to kCabalGroups.
void MoveCabal(Game& game);

// A random goal: one of sectors 80, 81, 84, 82, 71, 86, or any sector.
int CabalGoal(Game& game);
// Group g moves one step from `from` to `to`, fighting a player's garrison there.
void CabalStep(Game& game, CabalGroups& groups, int from, int to, int g);
// Group g, in `sector`, attacks the ship of player p with at most `force` fighters.
void CabalStrike(Game& game, CabalGroups& groups, int p, int force, int g, int sector);

}  // namespace dh
