#include "DH500T/maintenance/cabal.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/path.h"
#include "DH2SUB/scoreboard.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "store/num.h"

namespace dh {
namespace {

constexpr int kForceCap = 2000;
constexpr int kGarrison = 1000;
constexpr int kWeakBelow = 1500;
// A group is born when the reservoir holds enough.
constexpr int kWanderingBirth = 100;
constexpr int kWanderingReservoir = 600;
constexpr int kAttackBirth = 50;
constexpr int kAttackReservoir = 550;
constexpr int kStrikeForce = 20;
constexpr float kTopPlayerValue = 25000;
constexpr std::array<int, 7> kFavouriteGoals = {0, 80, 81, 84, 82, 71, 86};

// A group lives while it stands somewhere with fighters.
bool Exists(const CabalGroups& c, int g) { return c.location[g] != 0 && c.size[g] > 0; }

void Remove(CabalGroups& c, int g) {
  c.location[g] = 0;
  c.size[g] = 0;
}

struct Losses {
  int player = 0;
  int cabal = 0;
};

// One fighter falls per roll (1 the player's, 2 the Cabal's); at least one
// roll, then more while go_on(losses).
template <class GoOn>
Losses Fight(Game& game, GoOn go_on) {
  Losses l;
  do {
    if (game.random.Random(2) == 1) {
      ++l.player;
    } else {
      ++l.cabal;
    }
  } while (go_on(l));
  return l;
}

std::string BattleReport(int g, const std::string& name, const Losses& l) {
  return "      Group" + Num(g) + " --> " + name + ": lost" + Num(l.player) + ", dstrd" + Num(l.cabal);
}

void StoreGoal(Game& game, int g, int goal) {
  game.Data().UpdateSector(g, [&](SectorRecord& s) { s.set_cabal_goal(goal); });
}

void MoveWandering(Game& game, CabalGroups& c, int g, bool weak) {
  if (!Exists(c, g)) {
    if (c.size[2] < kWanderingReservoir) return;
    c.size[g] = kWanderingBirth;
    c.size[2] -= kWanderingBirth;
    c.location[g] = kCabalReservoir;
  }
  // It never rests in the Union, unless no path leads on from there.
  for (;;) {
    int goal = game.Data().ReadSector(g).cabal_goal();
    while (goal == 0 || goal == c.location[g]) {
      goal = CabalGoal(game);
      StoreGoal(game, g, goal);
    }
    if (c.size[g] > kWanderingGroupMost || c.size[g] < kWanderingGroupLeast) StoreGoal(game, g, goal = kCabalReservoir);
    if (weak) StoreGoal(game, g, goal = kCabalBase);
    FindPath(game, c.location[g], goal, game.MaintenanceRunning);
    const int next = game.path.level[c.location[g]];
    if (next == 0) return;
    CabalStep(game, c, c.location[g], next, g);
    if (!Exists(c, g)) {
      Remove(c, g);
      return;
    }
    if (!InUnion(c.location[g])) return;
  }
}

// Groups 6 to 8 strike the first ship of every sector they reach; group 9
// stops in the target sector and strikes the target. A march that ends in the
// Union is followed by another (group 9's without a target), unless the group
// could not move.
void MoveAttack(Game& game, CabalGroups& c, int g, bool weak, int target, int target_sector) {
  if (!Exists(c, g)) {
    if (c.size[2] < kAttackReservoir) return;
    c.size[g] = kAttackBirth;
    c.size[2] -= kAttackBirth;
    c.location[g] = kCabalReservoir;
  }
  for (;;) {
    int goal = target_sector;
    if (g != 9) {
      do {
        goal = CabalGoal(game);
      } while (goal == c.location[g]);
    }
    if (c.size[g] > kAttackGroupMost || c.size[g] < kAttackGroupLeast) goal = kCabalReservoir;
    if (weak) goal = kCabalBase;
    bool moved = false;
    FindPath(game, c.location[g], goal, game.MaintenanceRunning);
    if (game.path.level[c.location[g]] != 0) {
      while (Exists(c, g) && c.location[g] != goal && !(g == 9 && c.location[g] == target_sector)) {
        CabalStep(game, c, c.location[g], game.path.level[c.location[g]], g);
        moved = true;
        if (g == 9 || !Exists(c, g)) continue;
        const OccupantList ships = ReadOccupants(game, c.location[g]);
        if (!ships.cells.empty()) CabalStrike(game, c, ships.cells.front().player, kStrikeForce, g, c.location[g]);
      }
      if (!Exists(c, g)) Remove(c, g);
      if (g == 9 && Exists(c, g) && target != 0) CabalStrike(game, c, target, c.size[9], 9, c.location[9]);
    }
    if (!moved || !Exists(c, g) || !InUnion(c.location[g])) return;
    target = 0;
    target_sector = kCabalReservoir;
  }
}

}  // namespace

int CabalGoal(Game& game) {
  if (game.random.Random(3) == 1) return kFavouriteGoals[game.random.Random(6)];
  return game.random.Random(game.Map().sectors());
}

void CabalStep(Game& game, CabalGroups& c, int from, int to, int g) {
  ShowDot(game);
  DataFile& data = game.Data();
  const int sectors = data.map().sectors();
  if (from == to || from < 1 || from > sectors || to < 1 || to > sectors) return;

  bool lost_ground = false;
  data.UpdateSector(from, [&](SectorRecord& s) {
    lost_ground = !s.cabal_owned();
    if (lost_ground) return;
    if (s.fighters() <= c.size[g]) {
      c.size[g] = s.fighters();
      s.set_fighters(0);
      s.set_fighter_owner(0);
    } else {
      s.set_fighters(s.fighters() - c.size[g]);
    }
  });
  if (lost_ground) {
    Remove(c, g);
    return;
  }
  c.location[g] = to;

  int owner = 0;
  Losses losses;
  data.UpdateSector(to, [&](SectorRecord& s) {
    if (s.fighters() < 1) {
      s.set_fighters(c.size[g]);
      s.set_fighter_owner(kCabal);
      return;
    }
    if (s.cabal_owned()) {
      s.set_fighters(s.fighters() + c.size[g]);
      return;
    }
    owner = s.fighter_owner();
    const int garrison = s.fighters();
    const int size = c.size[g];
    losses = Fight(game, [&](const Losses& l) { return l.cabal < size && l.player < garrison; });
    if (losses.player >= garrison) {
      c.size[g] = size - losses.cabal;
      s.set_fighters(c.size[g]);
      s.set_fighter_owner(kCabal);
    } else {
      Remove(c, g);
      s.set_fighters(garrison - losses.player);
    }
  });
  if (owner == 0) return;
  LogSysop(game, BattleReport(g, NameOrUnknown(game, owner), losses));
  WriteEvent(game, losses.player, owner, kCabal, to, kFightersDestroyed);
}

void CabalStrike(Game& game, CabalGroups& c, int p, int force, int g, int sector) {
  ShowDot(game);
  DataFile& data = game.Data();
  force = std::min(force, c.size[g]);
  const int at = c.location[g];
  if (!data.map().IsPlayer(p) || force < 1 || at == 0) return;

  // The fight is fought from the ship and the sector as they stand, both held.
  bool struck = false, sector_lost = false, killed = false;
  Losses losses;
  std::string name;
  data.UpdatePlayerAndSector(p, at, [&](PlayerRecord& r, SectorRecord& s) {
    if (!s.cabal_owned() || r.sector() != at || r.killed_by() != 0) return;
    struck = true;
    name = r.name();
    const int fighters = r.fighters();
    losses = Fight(game, [&](const Losses& l) { return l.cabal < force && l.player <= fighters; });
    // The fight's last roll can take one more than he has: he loses them all.
    losses.player = std::min(losses.player, std::max(0, fighters));
    // Other groups standing in the sector keep their fighters.
    s.set_fighters(s.fighters() - losses.cabal);
    sector_lost = s.fighters() < 1;
    if (sector_lost) {
      s.set_fighters(0);
      s.set_fighter_owner(0);
    }
    killed = fighters - losses.player <= 0;
    if (killed) {
      r.set_killed_by(kCabal);  // decided under the lock: no second killer
    } else {
      r.set_fighters(fighters - losses.player);
    }
  });
  if (!struck) return;
  c.size[g] -= losses.cabal;
  const bool group_lost = c.size[g] < 1 || sector_lost;
  if (group_lost) Remove(c, g);

  WriteEvent(game, losses.player, p, kCabal, sector, kFightersDestroyed);
  if (killed) KillPlayer(game, game.MaintenanceRunning, p, kCabal);
  LogSysop(game, BattleReport(g, name, losses) + (group_lost ? " (Cabal dstrd)" : "") +
                     (killed ? " (Player dstrd)" : ""));
}

void MoveCabal(Game& game) {
  DataFile& data = game.Data();
  CabalGroups c;
  const std::vector<SectorRecord> homes =
      data.ReadRangeAs<SectorRecord>(data.map().Sector(1), data.map().Sector(kCabalGroups));
  for (int g = 1; g <= kCabalGroups; ++g) {
    c.location[g] = homes[g - 1].cabal_location();
    // A group placed outside the universe (a damaged file) is no group.
    if (c.location[g] != 0 && !data.map().IsSector(c.location[g])) {
      LogSysop(game, "    Cabal group" + Num(g) + " stood in sector" + Num(c.location[g]) +
                         ", outside the universe: the group is disbanded");
      c.location[g] = 0;
    }
  }
  // Of two groups in one place the higher-numbered one ceases to exist.
  for (int g = 1; g < kCabalGroups; ++g) {
    for (int h = g + 1; h <= kCabalGroups; ++h) {
      if (c.location[h] == c.location[g]) c.location[h] = 0;
    }
  }
  int force = 0;
  for (int g = 1; g <= kCabalGroups; ++g) {
    if (c.location[g] == 0) continue;
    const SectorRecord s = data.ReadSector(c.location[g]);
    if (s.cabal_owned()) c.size[g] = s.fighters();
    force += c.size[g];
  }

  const int regeneration = data.ReadAs<GameSettings>(1).cabal_regeneration();
  const int added = force + regeneration < kForceCap ? regeneration : std::max(0, kForceCap - force);

  // The reservoir joins the base, a base held by a player is given back, the
  // day's new fighters arrive, and everything above the garrison goes back
  // to the reservoir.
  CabalStep(game, c, kCabalReservoir, kCabalBase, 2);
  data.UpdateSector(kCabalBase, [&](SectorRecord& s) {
    if (!s.cabal_owned()) {
      s.set_fighters(kGarrison);
      s.set_fighter_owner(kCabal);
      c.size[1] = kGarrison;
    }
    s.set_fighters(s.fighters() + added);
  });
  const int total = c.size[1] + c.size[2] + added;
  const bool weak = total < kWeakBelow;
  if (total < kGarrison) {
    c.size[1] = total;
    Remove(c, 2);
  } else {
    c.size[1] = kGarrison;
    c.size[2] = total - kGarrison;
    c.location[2] = kCabalBase;
  }
  CabalStep(game, c, kCabalBase, kCabalReservoir, 2);

  for (int g = 3; g <= 5; ++g) MoveWandering(game, c, g, weak);

  const int top = RankPlayers(game);
  int target = 0;
  int target_sector = kCabalReservoir;
  if (top != 0) {
    const PlayerRecord best = data.ReadPlayer(top);
    if (best.rank_value() >= kTopPlayerValue && best.sector() != 0) {
      target = top;
      target_sector = best.sector();
    }
  }
  for (int g = 6; g <= kCabalGroups; ++g) MoveAttack(game, c, g, weak, target, target_sector);

  std::vector<int> home_sectors(kCabalGroups);
  std::iota(home_sectors.begin(), home_sectors.end(), 1);
  data.UpdateSectors(home_sectors, [&](int g, SectorRecord& s) { s.set_cabal_location(c.location[g]); });
}

}  // namespace dh
