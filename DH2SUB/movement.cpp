/*
 * Spends a turn and moves the caller's ship, each judging the ship by the record handed to the
 * update, since another node may have changed it after the last read. SpendTurn says why no turn
 * was spent, while MoveShip reports only a failed placing.
 */
#include "DH2SUB/movement.h"

#include "DH2SUB/ships.h"

namespace dh {

TurnSpent SpendTurn(Game& game) {
  TurnSpent spent = TurnSpent::kSpent;
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
    if (ShipLostMeanwhile(game, r)) {
      spent = TurnSpent::kShipLost;
    } else if (ShipGoneFrom(game, r)) {
      spent = TurnSpent::kMovedMeanwhile;
    } else if (r.turns_left() < 1) {
      spent = TurnSpent::kNoneLeft;
    } else {
      r.set_turns_left(r.turns_left() - 1);
    }
    game.TurnsLeft = r.turns_left();
  });
  return spent;
}

bool MoveShip(Game& game, int destination) {
  if (!RelistShip(game, game.PlayerRec, [&](PlayerRecord& r) {
        if (ShipLostMeanwhile(game, r)) return;  // it stays out of space, and so in no list
        // Must come before set_sector, which overwrites the sector being left.
        r.set_last_sector(r.sector());
        r.set_sector(destination);
      })) {
    return false;
  }
  game.MustLeave = true;
  return true;
}

}  // namespace dh
