#include <algorithm>
#include <cmath>
#include <optional>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/events.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/combat/combat.h"
#include "store/num.h"

namespace dh {
namespace {

// Holds drawn from the wreck without putting them back.
struct Salvage {
  int holds = 0, empty = 0, ore = 0, organics = 0, equipment = 0;
};

// The caller's share of the wreck's holds, drawn from them as they stood
// when it died, and added to his ship.
Salvage SalvageWreck(RandomSource& chance, PlayerRecord& me, const PlayerRecord& wreck) {
  Salvage haul;
  const int wanted = static_cast<int>(std::floor(wreck.holds() * 0.25)) + 1;
  const int s = std::min(wanted, kMostHolds - me.holds());
  if (s < 1) return haul;
  int left = wreck.holds(), o = wreck.ore(), g = wreck.organics(), e = wreck.equipment();
  for (int i = 0; i < s; ++i, --left) {
    // A wreck without holds yields empty ones.
    const int k = left < 1 ? o + g + e : chance.Random(left) - 1;
    if (k < o) {
      --o;
      ++haul.ore;
    } else if (k < o + g) {
      --g;
      ++haul.organics;
    } else if (k < o + g + e) {
      --e;
      ++haul.equipment;
    } else {
      ++haul.empty;
    }
  }
  haul.holds = s;
  me.set_holds(me.holds() + s);
  me.set_ore(me.ore() + haul.ore);
  me.set_organics(me.organics() + haul.organics);
  me.set_equipment(me.equipment() + haul.equipment);
  return haul;
}

// One attack on a ship, fought and settled on both ships' records as stored
// when it is written.
struct Exchange {
  enum Refusal { kNone, kTooMany, kGone, kMovedOrLost } refusal = kNone;
  int lost = 0, destroyed = 0;
  bool shields_hit = false;  // a shield point took an attacking fighter
  int mine_left = 0, theirs_left = 0;
  Salvage haul;  // when the target died
};

// The exchanges, one fighter at a time, until the target's fighters or the
// committed are gone; the first is always fought. Shields take attacking
// fighters first; a lone ship has the better odds against a team ship.
void Fight(RandomSource& chance, int committed, PlayerRecord& me, PlayerRecord& enemy, Exchange& x) {
  const int enemy_fighters = enemy.fighters();
  int shields = enemy.shields();
  const bool my_team = me.on_team() == 1, enemy_team = enemy.on_team() == 1;
  do {
    if (shields > 0) {
      --shields;
      ++x.lost;
      x.shields_hit = true;
    } else if (enemy_team && !my_team) {
      if (chance.Random(10) > 7) ++x.lost; else ++x.destroyed;
    } else if (my_team && !enemy_team) {
      if (chance.Random(10) > 7) ++x.destroyed; else ++x.lost;
    } else {
      if (chance.Random(2) == 1) ++x.lost; else ++x.destroyed;
    }
  } while (x.destroyed < enemy_fighters && x.lost < committed);
  me.set_fighters(me.fighters() - x.lost);
  enemy.set_fighters(std::max(0, enemy_fighters - x.destroyed));
  enemy.set_shields(shields);
  x.mine_left = me.fighters();
  x.theirs_left = enemy.fighters();
}

bool Offer(Game& game, int player, const char* default_answer, int colour) {
  const std::string name = game.Data().ReadPlayer(player).name();
  return AskYesNoLine(game,
                      {.text = "Attack <" + name + "> (y/n) [" + default_answer + "]? ", .colour = colour,
                       .new_line_first = true},
                      default_answer[0] == 'Y');
}

// The ship attacked last, when it is still here, then every other ship of
// the sector in list order. 0: none chosen.
int ChooseTarget(Game& game) {
  DataFile& data = game.Data();
  const int last = game.LastTarget;
  const bool last_here = game.Map().IsPlayer(last) && data.ReadPlayer(last).sector() == game.CurrentSector;
  if (last_here && Offer(game, last, "Y", kBrown)) return last;
  for (const OccupantCell& c : ReadOccupants(game, game.CurrentSector).cells) {
    if (c.player == 0 || c.player == game.PlayerRec || c.player == last) continue;
    if (Offer(game, c.player, "N", kGreen)) return c.player;
  }
  return 0;
}

void ShowSalvage(Game& game, const Salvage& haul) {
  Terminal& term = game.term;
  if (haul.holds < 1) {
    term.ShowLine("You destroyed the ship, but you can't salvage anything from it");
    return;
  }
  term.ShowLine("You destroyed the ship and salvaged these cargo holds:");
  const std::pair<int, const char*> kinds[] = {
      {haul.empty, " empty"}, {haul.ore, " with ore"}, {haul.organics, " with organics"},
      {haul.equipment, " with equipment"}};
  for (const auto& [n, what] : kinds) {
    if (n != 0) term.ShowLine("  " + Num(n) + what);
  }
}

}  // namespace

// Everything the attack changes (both ships, the victim's event, his death
// and the salvage) is written before the first line that tells of it.
EntryPoint AttackShip(Game& game) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  ShowHeading(game, "<Attack>");
  if (ReadOccupants(game, game.CurrentSector).cells.size() < 2) {
    term.ShowNotice("There are no <ships> here to attack.");
    return EntryPoint::CommandLoop;
  }
  if (data.ReadPlayer(game.PlayerRec).fighters() < 1) {
    term.Color(kMagenta);
    term.ShowLine("You don't have any fighters.");
    return EntryPoint::CommandLoop;
  }
  const int target = ChooseTarget(game);
  if (target == 0) {
    term.ShowLine("There are no other ships in here");
    return EntryPoint::CommandLoop;
  }
  game.LastTarget = target;
  const std::optional<double> value =
      AskNumber(game, {.text = "How many fighters do you wish to use [0]? ", .colour = kGreen, .new_line_first = true},
                {.longest = 4, .whole = true, .lowest = 1, .highest = kMostFighters});
  if (!value) return EntryPoint::CommandLoop;
  const int committed = static_cast<int>(*value);

  Exchange x;
  data.UpdateTwoPlayers(game.PlayerRec, target, [&](PlayerRecord& me, PlayerRecord& enemy) {
    x = {};
    if (ShipGoneFrom(game, me)) {
      x.refusal = Exchange::kMovedOrLost;
    } else if (committed > me.fighters()) {
      x.refusal = Exchange::kTooMany;
    } else if (enemy.sector() != game.CurrentSector || enemy.killed_by() != 0) {
      x.refusal = Exchange::kGone;  // left the sector or died while the caller chose
    } else {
      Fight(game.random, committed, me, enemy, x);
      // The death and the salvage are decided here, under both locks: an
      // attacker on another node then finds the ship dead and cannot kill it
      // a second time, and the wreck is salvaged as it died.
      if (x.theirs_left < 1) {
        enemy.set_killed_by(game.PlayerRec);
        x.haul = SalvageWreck(game.random, me, enemy);
      }
    }
  });
  if (x.refusal == Exchange::kTooMany) {
    term.ShowLine("You don't have that many fighters.");
    return EntryPoint::CommandLoop;
  }
  if (x.refusal == Exchange::kMovedOrLost) return EntryPoint::Arrive;  // which ends a lost ship's call
  if (x.refusal == Exchange::kGone) {
    term.ShowLine("There are no other ships in here");
    return EntryPoint::CommandLoop;
  }
  if (x.destroyed > 0) WriteEvent(game, x.destroyed, target, game.PlayerRec, game.CurrentSector, kFightersDestroyed);
  const bool destroyed_all = x.theirs_left < 1;
  if (destroyed_all) KillPlayer(game, game.MaintenanceRunning, target, game.PlayerRec);

  term.ShowLine("");
  if (x.shields_hit) {
    term.Color(kWhite);
    term.ShowLine("Shields protect the enemy ship");
  }
  term.Color(kGreen);
  term.NewLineFirst = 1;
  term.ShowLine("You lost [" + Num(x.lost) + " ] fighter(s), [" + Num(x.mine_left) + " ] remain.");
  if (!destroyed_all) {
    term.Color(kGreen);
    term.NewLineFirst = 1;
    term.ShowLine("You destroyed [" + Num(x.destroyed) + " ] enemy fighters, [" + Num(x.theirs_left) + " ] remain.");
    return EntryPoint::CommandLoop;
  }
  term.Color(kBrown);
  term.ShowLine("You destroyed all enemy fighters.");
  ShowSalvage(game, x.haul);
  return EntryPoint::CommandLoop;
}

}  // namespace dh
