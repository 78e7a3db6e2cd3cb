#include "DH2SUB/ships.h"

namespace dh {

bool PlaceShip(Game& game, int player) {
  DataFile& data = game.Data();
  const int s = data.ReadPlayer(player).sector();
  if (s == 0) return false;
  const RecordMap& map = data.map();
  int cell = 0;
  for (int r = 2; r <= map.P && cell == 0; ++r) {
    if (data.ReadPlayer(r).occupant_player() == 0) cell = r;
  }
  if (cell == 0) return true;  // TODO(ships): log and show the error line
  int head = 0;
  data.UpdateSector(s, [&](SectorRecord& rec) {
    head = rec.occupants() == cell ? 0 : rec.occupants();
    rec.set_occupants(cell);
  });
  data.UpdatePlayer(cell, [&](PlayerRecord& rec) {
    rec.set_occupant_next(head);
    rec.set_occupant_player(player);
  });
  return false;
}

}  // namespace dh
