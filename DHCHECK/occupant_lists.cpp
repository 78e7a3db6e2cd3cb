// The sectors' occupant lists, whose cells are borrowed from the player
// records: every ship in space in exactly one cell, of its own sector's
// list; no list that loops, leaves the player records or shares a cell; no
// cell taken for a ship that is not there. Every problem has one mend: the
// lists rebuilt from the players' sectors.
#include <cstdint>

#include <algorithm>

#include "DH2SUB/ships.h"
#include "DHCHECK/checker.h"

namespace dh::checker {
namespace {

// The lists are gathered kLanes at a time, link by link side by side: a walk
// along one list waits for each link before the next, while several walks
// wait for theirs together.
constexpr int kLanes = 8;

// The cells of the lists of sectors s ... s + n - 1 (n <= kLanes), in order,
// into lists[0 ... n - 1]: each up to its end (cell 0, left out), a cell
// that is no player record (the last one taken), or one cell more than there
// are player records, by which a list has met a cell a second time.
void Gather(const Universe& u, const std::vector<OccupantSlot>& slot, int s, int n, std::vector<int>* lists) {
  const RecordMap& m = u.Map();
  int at[kLanes];
  for (int i = 0; i < n; ++i) {
    lists[i].clear();
    at[i] = u.sectors[s + i].occupants();
  }
  for (bool going = true; going;) {
    going = false;
    for (int i = 0; i < n; ++i) {
      const int c = at[i];
      if (c == 0) continue;
      lists[i].push_back(c);
      at[i] = m.IsPlayer(c) && static_cast<int>(lists[i].size()) <= m.players() ? slot[c].next : 0;
      going = true;
    }
  }
}

}  // namespace

void CheckOccupantLists(Universe& u, Findings& found) {
  const RecordMap& m = u.Map();
  const auto list_problem = [&](const std::string& text) {
    found.Mend(text, "rebuilt the occupant lists from the players' sectors", [&u] { RebuildOccupantLists(*u.data); });
  };
  std::vector<OccupantSlot>& slot = u.occupants.slot;
  int listed_ships = 0, listed_cells = 0;
  const auto exists = [&](int q) { return m.IsPlayer(q) && slot[q].ship; };
  std::vector<int> lanes[kLanes];
  for (int s = 1; s <= m.sectors(); ++s) {
    const int lane = (s - 1) % kLanes;
    if (lane == 0) Gather(u, slot, s, std::min(kLanes, m.sectors() - s + 1), lanes);
    const auto who = [s] { return "sector " + N(s); };
    int prev = 0;
    for (const int c : lanes[lane]) {
      const auto from = [&] {
        return who() + ": its occupant list " + (prev == 0 ? "starts at" : "goes from cell " + N(prev) + " to");
      };
      if (!m.IsPlayer(c)) {
        list_problem(from() + " cell " + N(c) + ", which is no player record");
        break;
      }
      if (slot[c].list == s) {
        list_problem(from() + " cell " + N(c) + " again (a loop)");
        break;
      }
      if (slot[c].list != 0) {
        list_problem(from() + " cell " + N(c) + ", which is in the list of sector " + N(slot[c].list) + " too");
        break;
      }
      slot[c].list = static_cast<std::int16_t>(s);
      const int q = slot[c].player;
      const auto cell = [&] { return who() + ": cell " + N(c) + " of its occupant list"; };
      if (q == 0) {
        list_problem(cell() + " is a free cell");
        break;
      }
      ++listed_cells;
      if (!exists(q)) {
        list_problem(cell() + " stands for " + (m.IsPlayer(q) ? "the deleted player " + N(q) : "record " + N(q)) +
                     ", which is no ship");
      } else if (slot[q].sector != s) {
        list_problem(cell() + " stands for " + u.Who(q) + ", whose ship is " +
                     (u.players[q].sector() <= 0 ? "not in space" : "in sector " + N(u.players[q].sector())));
      } else if (slot[q].cell != 0) {
        list_problem(cell() + " stands for " + u.Who(q) + ", who is in cell " + N(slot[q].cell) + " already");
      } else {
        slot[q].cell = static_cast<std::int16_t>(c);
        ++listed_ships;
      }
      prev = c;
    }
  }
  // The walk met every ship in space and every taken cell: none is left out.
  if (listed_ships == u.occupants.in_space && listed_cells == u.occupants.taken) return;
  for (int p = 2; p <= m.last_player_record; ++p) {
    if (OccupantSlots::InSpace(m, slot[p]) && slot[p].cell == 0) {
      list_problem(u.Who(p) + ": the ship in sector " + N(slot[p].sector) + " is in no occupant list");
    }
    const int q = slot[p].player;
    if (q != 0 && slot[p].list == 0) {
      list_problem("cell " + N(p) + ": taken for " + (exists(q) ? u.Who(q) : "record " + N(q)) +
                   ", but in no sector's occupant list");
    }
  }
}

}  // namespace dh::checker
