/*
 * Checks that MoveShip leaves a ship alone once a second node has destroyed it: the record keeps
 * sector 0 and its killer, the destination lists nobody, and a false result with MustLeave unset
 * tells this from a failed placing.
 */
#include "DH2SUB/movement.h"

#include <gtest/gtest.h>

#include "DH2SUB/ships.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

TEST(MoveShip, AShipDestroyedOnAnotherNodeBeforeItMovesStaysOutOfSpace) {
  Universe u;
  Game& game = u.game;
  game.PlayerRec = u.AddPlayer(3, "Bob", 10);
  u.AddPlayer(4, "Cy", 10);
  Node other;
  KillPlayer(other.game, 0, 3, 4);  // after Bob's turn was spent, before his move

  EXPECT_FALSE(MoveShip(game, 11));

  const PlayerRecord bob = game.Data().ReadPlayer(3);
  EXPECT_EQ(bob.sector(), 0);
  EXPECT_EQ(bob.last_sector(), 0);
  EXPECT_EQ(bob.killed_by(), 4);
  EXPECT_TRUE(ReadOccupants(game, 11).cells.empty());
  EXPECT_FALSE(game.MustLeave);
}

}  // namespace
}  // namespace dh::testing
