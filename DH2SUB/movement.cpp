#include "DH2SUB/movement.h"

#include "DH2SUB/ships.h"

namespace dh {

bool MoveShip(Game& game, int destination) {
  RemoveShip(game, game.PlayerRec);
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
    r.set_last_sector(r.sector());
    r.set_sector(destination);
  });
  if (!PlaceShip(game, game.PlayerRec)) return false;
  game.MustLeave = 1;
  return true;
}

}  // namespace dh
