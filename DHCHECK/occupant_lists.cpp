// The sectors' occupant lists, whose cells are borrowed from the player
// records: every ship in space in exactly one cell, of its own sector's
// list; no list that loops, leaves the player records or shares a cell; no
// cell taken for a ship that is not there. Every problem has one mend: the
// lists rebuilt from the players' sectors.
#include "DH2SUB/ships.h"
#include "DHCHECK/checker.h"

namespace dh::checker {

void CheckOccupantLists(Universe& u, Findings& found) {
  const RecordMap& m = u.Map();
  const auto list_problem = [&](const std::string& text) {
    found.Mend(text, "rebuilt the occupant lists from the players' sectors", [&u] { RebuildOccupantLists(*u.data); });
  };
  const std::size_t cells = static_cast<std::size_t>(m.last_player_record) + 1;
  std::vector<int> list_of(cells, 0);  // the sector whose list holds the cell
  std::vector<int> cell_of(cells, 0);  // the cell that lists the ship
  const std::vector<ListSlot>& slot = u.list_slots;
  const auto exists = [&](int q) { return m.IsPlayer(q) && slot[q].ship; };
  for (int s = 1; s <= m.sectors(); ++s) {
    const auto who = [s] { return "sector " + N(s); };
    for (int c = u.sectors[s].occupants(), prev = 0; c != 0; prev = c, c = slot[c].next) {
      const auto from = [&] {
        return who() + ": its occupant list " + (prev == 0 ? "starts at" : "goes from cell " + N(prev) + " to");
      };
      if (!m.IsPlayer(c)) {
        list_problem(from() + " cell " + N(c) + ", which is no player record");
        break;
      }
      if (list_of[c] == s) {
        list_problem(from() + " cell " + N(c) + " again (a loop)");
        break;
      }
      if (list_of[c] != 0) {
        list_problem(from() + " cell " + N(c) + ", which is in the list of sector " + N(list_of[c]) + " too");
        break;
      }
      list_of[c] = s;
      const int q = slot[c].player;
      const auto cell = [&] { return who() + ": cell " + N(c) + " of its occupant list"; };
      if (q == 0) {
        list_problem(cell() + " is a free cell");
        break;
      }
      if (!exists(q)) {
        list_problem(cell() + " stands for " + (m.IsPlayer(q) ? "the deleted player " + N(q) : "record " + N(q)) +
                     ", which is no ship");
      } else if (slot[q].sector != s) {
        list_problem(cell() + " stands for " + u.Who(q) + ", whose ship is " +
                     (u.players[q].sector() <= 0 ? "not in space" : "in sector " + N(u.players[q].sector())));
      } else if (cell_of[q] != 0) {
        list_problem(cell() + " stands for " + u.Who(q) + ", who is in cell " + N(cell_of[q]) + " already");
      } else {
        cell_of[q] = c;
      }
    }
  }
  for (int p = 2; p <= m.last_player_record; ++p) {
    if (slot[p].ship && m.IsSector(slot[p].sector) && cell_of[p] == 0) {
      list_problem(u.Who(p) + ": the ship in sector " + N(slot[p].sector) + " is in no occupant list");
    }
    const int q = slot[p].player;
    if (q != 0 && list_of[p] == 0) {
      list_problem("cell " + N(p) + ": taken for " + (exists(q) ? u.Who(q) : "record " + N(q)) +
                   ", but in no sector's occupant list");
    }
  }
}

}  // namespace dh::checker
