/*
 * Ranks the players straight on the data file, in three passes that each build on what the one
 * before has stored. The first gives each player record a value from its own goods, the second
 * adds the fighters standing in sectors, and the third links the records into a list, highest
 * value first, with -1 as its end.
 */
#include "testing/reference_ranking.h"

namespace dh::testing {

int ReferenceRankPlayers(Game& game) {
  DataFile& data = game.Data();
  const RecordMap& map = data.map();
  for (int r = 2; r <= map.last_player_record; ++r) {
    PlayerRecord p = data.ReadPlayer(r);
    // A record without a name gets -1, the value the linking pass skips; a killed player gets 0
    // and is still listed.
    float v = -1;
    if (p.name_length() != 0) {
      v = 0;
      if (p.killed_by() == 0) {
        v = static_cast<float>(p.fighters()) * 100;
        v += static_cast<float>(p.holds()) * 500;
        v += static_cast<float>(p.ore()) * 10;
        v += static_cast<float>(p.organics()) * 20;
        v += static_cast<float>(p.equipment()) * 35;
        v += static_cast<float>(p.shields()) * 100;
        v += p.credits();
      }
    }
    p.set_rank_value(v);
    data.Write(map.Player(r), p.raw);
  }
  for (int s = 1; s <= map.sectors(); ++s) {
    const SectorRecord sector = data.ReadSector(s);
    if (sector.fighters() != 0 && sector.fighter_owner() >= 2) {
      PlayerRecord owner = data.ReadPlayer(sector.fighter_owner());
      owner.set_rank_value(owner.rank_value() + static_cast<float>(sector.fighters()) * 100);
      data.Write(map.Player(sector.fighter_owner()), owner.raw);
    }
  }
  auto set_next = [&](int r, int next) {
    PlayerRecord p = data.ReadPlayer(r);
    p.set_rank_next(next);
    data.Write(map.Player(r), p.raw);
  };
  int head = 0;
  for (int r = 2; r <= map.last_player_record; ++r) {
    const float v = data.ReadPlayer(r).rank_value();
    if (v == -1) continue;
    if (head == 0) {
      head = r;
      set_next(r, -1);
      continue;
    }
    int prev = 0;
    // Equal values stay in record order, as only a smaller cell stops the walk: 300, 500, 300 in
    // records 2, 3, 4 give the list 3, 2, 4.
    for (int c = head;;) {
      const PlayerRecord cell = data.ReadPlayer(c);
      if (cell.rank_value() < v && prev == 0) {
        set_next(r, head);
        head = r;
        break;
      }
      if (cell.rank_value() < v) {
        set_next(prev, r);
        set_next(r, c);
        break;
      }
      if (cell.rank_next() == -1) {
        set_next(c, r);
        set_next(r, -1);
        break;
      }
      prev = c;
      c = cell.rank_next();
    }
  }
  return head;
}

}  // namespace dh::testing
