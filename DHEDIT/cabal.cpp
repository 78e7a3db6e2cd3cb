// The Cabal editor: the nine fleet groups, where each stands, its size and
// the goal of the wandering ones. Moves and the list's clean-up hold the
// maintenance guard, so that they never interleave with another node's
// daily run moving the same fleets.
#include "DH2SUB/dialogue.h"
#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "store/guards.h"
#include "store/num.h"

namespace dh {
namespace {

bool Wandering(int g) { return g >= 3 && g <= 5; }

const char* KindOf(int g) {
  if (g <= 2) return "Defense";
  if (g <= 5) return "Wandering";
  if (g <= 8) return "Attack";
  return "Attack top player";
}

// A group's size: the Cabal's fighters in the sector where it stands.
int SizeAt(const SectorRecord& at) { return at.cabal_owned() ? at.fighters() : 0; }

// What stands in a sector, as the sysop is asked about it: no fighters,
// the Cabal's, or someone else's (a player's, or an owner that is none).
struct Occupation {
  bool fighters = false;
  bool cabal = false;
  int owner = 0;
  bool operator==(const Occupation&) const = default;
};

Occupation OccupationOf(const SectorRecord& at) {
  if (at.fighters() == 0) return {};
  return {true, at.cabal_owned(), at.cabal_owned() ? 0 : at.fighter_owner()};
}

// Two groups in one sector are one: the lower-numbered keeps it.
void Refresh(Editor& ed) {
  DataFile& data = ed.Data();
  RecordFile::Guard guard(data.file(), kMaintenanceGuard);
  int location[kCabalGroups + 1] = {};
  for (int g = 1; g <= kCabalGroups; ++g) location[g] = data.ReadSector(g).cabal_location();
  for (int g = 1; g < kCabalGroups; ++g) {
    for (int h = g + 1; h <= kCabalGroups; ++h) {
      if (location[g] == location[h]) location[h] = 0;
    }
  }
  for (int g = 1; g <= kCabalGroups; ++g) data.UpdateSector(g, [&](SectorRecord& s) { s.set_cabal_location(location[g]); });
}

void RefreshAndList(Editor& ed) {
  Refresh(ed);
  EditorShowLine(ed, "");
  EditorShowLine(ed, "Group Location Size Goal  Type");
  EditorShowLine(ed, "===== ======== ==== ====  ====");
  for (int g = 1; g <= kCabalGroups; ++g) {
    std::string line;
    PadColumn(g, 3, line);
    const SectorRecord group = ed.Data().ReadSector(g);
    const int l = group.cabal_location();
    if (l == 0) {
      EditorShowLine(ed, line + "   <Does not exist>");
      continue;
    }
    PadColumn(l, 11, line);
    PadColumn(SizeAt(ed.Data().ReadSector(l)), 19, line);
    if (group.cabal_goal() != 0) {
      PadColumn(group.cabal_goal(), 24, line);
      line += ' ';
    } else {
      line += std::string(6, ' ');
    }
    EditorShowLine(ed, line + KindOf(g));
  }
  EditorShowLine(ed, "[ENTER] = Exit Cabal editor");
}

// How a move ended.
enum class Moved { kDone, kSectorChanged, kTooMany };

// Group g moves to sector to, taking the Cabal's fighters where it stood and
// clearing anyone else's where it goes, provided `to` still holds what the
// sysop was asked about.
Moved MoveGroup(Editor& ed, int g, int to, const Occupation& seen) {
  DataFile& data = ed.Data();
  RecordFile::Guard guard(data.file(), kMaintenanceGuard);
  const int from = data.ReadSector(g).cabal_location();
  Moved moved = Moved::kDone;
  // Only the Cabal's fighters travel, and the Cabal's mark leaves with the
  // group even when it had none: a player who took the group's sector keeps
  // his garrison.
  auto move = [&](SectorRecord* old, SectorRecord& dest) {
    if (OccupationOf(dest) != seen) {
      moved = Moved::kSectorChanged;
      return;
    }
    const int carried = old != nullptr && old->cabal_owned() ? old->fighters() : 0;
    const int staying = dest.cabal_owned() ? dest.fighters() : 0;
    if (staying + carried > kHighestInt) {
      moved = Moved::kTooMany;
      return;
    }
    if (old != nullptr && old->cabal_owned()) {
      old->set_fighters(0);
      old->set_fighter_owner(0);
    }
    dest.set_fighters(staying + carried);
    dest.set_fighter_owner(kCabal);
  };
  if (from == 0 || from == to) {
    data.UpdateSector(to, [&](SectorRecord& dest) { move(nullptr, dest); });
  } else {
    data.UpdateBothAs<SectorRecord, SectorRecord>(data.map().Sector(from), data.map().Sector(to),
                                                  [&](SectorRecord& old, SectorRecord& dest) { move(&old, dest); });
  }
  if (moved == Moved::kDone) data.UpdateSector(g, [&](SectorRecord& s) { s.set_cabal_location(to); });
  return moved;
}

// The location question's answer carried out: false when the sysop aborted.
bool Relocate(Editor& ed, int g, int to) {
  for (;;) {
    const SectorRecord at = ed.Data().ReadSector(to);
    const Occupation seen = OccupationOf(at);
    if (seen.cabal) {
      if (!AskYesNoLine(ed.game, {.text = "    Cabal in that sector.  <C>ombine groups or <A>bort [A]? "}, false,
                        'A')) {
        return false;
      }
    } else if (seen.fighters) {
      const std::string owner = seen.owner == 0 ? "(nobody)" : NameOrUnknown(ed.game, seen.owner);
      EditorShowText(ed, "    There are" + Num(at.fighters()) + " fighters belonging to ");
      EditorShowLine(ed, owner + " in that sector.");
      if (!AskYesNoLine(ed.game, {.text = "    <D>elete player's fighters or <A>bort [A]? "}, false, 'A')) {
        return false;
      }
    }
    switch (MoveGroup(ed, g, to, seen)) {
      case Moved::kDone: return true;
      case Moved::kTooMany:
        EditorShowLine(ed, "    Together they would be more than" + Num(kHighestInt) + " fighters.");
        return false;
      case Moved::kSectorChanged: break;  // asked again about what stands there now
    }
  }
}

// The group's fighters where it stands; refused where the Cabal holds no
// sector for it.
void SetSize(Editor& ed, int g, int n) {
  bool stored = false;
  {
    RecordFile::Guard guard(ed.Data().file(), kMaintenanceGuard);
    const int at = ed.Data().ReadSector(g).cabal_location();
    if (at != 0) {
      ed.Data().UpdateSector(at, [&](SectorRecord& s) {
        stored = s.cabal_owned();
        if (stored) s.set_fighters(n);
      });
    }
  }
  if (!stored) {
    EditorShowLine(ed, "Move the group to a sector first.");
    return;
  }
  // Groups of unusual size head for the reservoir at the next daily run.
  if (Wandering(g) && (n > kWanderingGroupMost || n < kWanderingGroupLeast)) {
    EditorShowLine(ed, "    Note: The new goal of this group will be set to sector" + Num(kCabalReservoir));
  } else if (g >= 6 && (n > kAttackGroupMost || n < kAttackGroupLeast)) {
    EditorShowLine(ed, "    Note: This group will aim for sector" + Num(kCabalReservoir));
  }
}

// One group's location, size and goal; false when a move was aborted.
bool EditGroup(Editor& ed, int g) {
  EditorShowLine(ed, "Group" + Num(g) + ":");
  const WholeRules sector{
      .lowest = 1,
      .highest = ed.Map().sectors(),
      .range_message = "    Valid sector numbers are between 1 and" + Num(ed.Map().sectors()) + ".",
  };
  if (const std::optional<int> to = AskWhole(ed, "  Location? ", sector)) {
    if (!Relocate(ed, g, *to)) return false;
  }
  if (const std::optional<int> n = AskWhole(ed, "  Size? ")) SetSize(ed, g, *n);
  if (Wandering(g)) {
    if (const std::optional<int> goal = AskWhole(ed, "  Goal? ", sector)) {
      ed.Data().UpdateSector(g, [&](SectorRecord& s) { s.set_cabal_goal(*goal); });
    }
  }
  return true;
}

}  // namespace

ScreenEnd CabalEditor(Editor& ed) {
  RefreshAndList(ed);
  for (;;) {
    const std::optional<int> g = AskWhole(ed, "Which group to edit (? = list)? ",
                                          {.lowest = 1,
                                           .highest = kCabalGroups,
                                           .range_message = "Invalid group number. Must be 1 - 9!",
                                           .new_line_first = true,
                                           .help = [&ed] { RefreshAndList(ed); }});
    if (!g) return std::nullopt;
    if (EditGroup(ed, *g)) RefreshAndList(ed);
  }
}

}  // namespace dh
