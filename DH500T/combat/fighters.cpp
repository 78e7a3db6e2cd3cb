/*
 * Sets how many fighters guard the current sector and settles the difference with the caller's
 * ship. Plain reads serve for the early refusals and the count shown; after the answer, the
 * ownership check is repeated and the sums are done inside one update of both records. That update
 * only notes a Refused value, and the messages follow once it has returned.
 */
#include "DH2SUB/dialogue.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/combat/combat.h"
#include "store/num.h"

namespace dh {
namespace {

enum class Refused { kNo, kShipGone, kForeignFighters, kNotEnough, kFleetTooBig };

}  // namespace

EntryPoint DropTakeFighters(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Drop/Take Fighters>");
  if (InUnion(game.CurrentSector)) {
    term.ShowNotice("You can't leave fighters in the Union (sectors 1-7)");
    return EntryPoint::CommandLoop;
  }
  const SectorRecord sector = game.Data().ReadSector(game.CurrentSector);
  // An owner left on a sector with 0 fighters does not block the command.
  if (sector.fighter_owner() != game.PlayerRec && sector.fighters() > 0) {
    term.ShowLine("There are already fighters in this sector!");
    return EntryPoint::CommandLoop;
  }
  const int aboard = game.Data().ReadPlayer(game.PlayerRec).fighters();
  term.ShowNotice("You have [" + Num(aboard + sector.fighters()) + " ] fighters available.");
  const std::optional<double> typed =
      AskNumber(game, {.text = "How many fighters do you want defending this sector? ", .colour = kBrown},
                {.longest = 4, .whole = true, .lowest = 0});
  // No value leaves both records alone, whereas 0 is a valid answer that takes the whole garrison
  // aboard.
  if (!typed) return EntryPoint::CommandLoop;
  const int stationed = static_cast<int>(*typed);

  // The fleet and the garrison are pooled as they are stored now: another
  // node may have fought the garrison or the ship since they were shown.
  Refused refused = Refused::kNo;
  int fleet = 0;
  game.Data().UpdatePlayerAndSector(game.PlayerRec, game.CurrentSector, [&](PlayerRecord& me, SectorRecord& here) {
    // Each refusal leaves before a setter runs, so both records keep their stored values.
    if (ShipGoneFrom(game, me)) {
      refused = Refused::kShipGone;
      return;
    }
    if (here.fighter_owner() != game.PlayerRec && here.fighters() > 0) {
      refused = Refused::kForeignFighters;
      return;
    }
    // With 15 aboard and 5 stationed, an answer of 2 leaves 15 - 2 + 5 = 18 aboard; 26 gives -6
    // and is refused.
    const int pooled = me.fighters() - stationed + here.fighters();
    if (pooled < 0) {
      refused = Refused::kNotEnough;
    } else if (pooled > kMostFighters) {
      refused = Refused::kFleetTooBig;
    } else {
      here.set_fighters(stationed);
      // Taking the last fighter back also clears the owner.
      here.set_fighter_owner(stationed > 0 ? game.PlayerRec : 0);
      me.set_fighters(pooled);
      fleet = pooled;
    }
  });
  switch (refused) {
    case Refused::kShipGone:
      return EntryPoint::Arrive;  // which ends a lost ship's call, or shows where it stands
    case Refused::kForeignFighters:
      term.ShowLine("There are already fighters in this sector!");
      return EntryPoint::CommandLoop;
    case Refused::kNotEnough:
      term.ShowLine("You don't have that many ships available");
      return EntryPoint::CommandLoop;
    case Refused::kFleetTooBig:
      term.ShowLine("Too many ships in your fleet!  You are limited to 9999");
      return EntryPoint::CommandLoop;
    case Refused::kNo:
      break;
  }
  term.Color(kMagenta);
  term.NewLineFirst = 1;
  term.ShowLine("Done.  You have [" + Num(fleet) + " ] fighters in your fleet.");
  return EntryPoint::CommandLoop;
}

}  // namespace dh
