/*
 * Moves the ship and decides what meets it on arrival. A move is checked against the warp list in
 * the game state, pays a turn and then goes to Arrive, which reloads that list and the current
 * sector from the stored records. Arrive must therefore run before a move can be judged correctly.
 */
#include "DH2SUB/dialogue.h"
#include "DH2SUB/movement.h"
#include "DH2SUB/sector_view.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"

namespace dh {
namespace {

void NoTurnsLeft(Game& game) { game.term.ShowLine("I'm sorry but you don't have any turns left."); }

}  // namespace

EntryPoint MoveCommand(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Move>");
  game.TurnsLeft = game.Data().ReadPlayer(game.PlayerRec).turns_left();
  // Only an early answer; SpendTurn decides again after the caller has typed.
  if (game.TurnsLeft < 1) {
    NoTurnsLeft(game);
    return EntryPoint::CommandLoop;
  }
  ShowWarpList(game, "Warps lead to: ", kGreen, kWhite);
  const std::optional<double> to = AskNumber(game, {.text = "To which sector? ", .colour = kWhite, .effect = kBold},
                                             {.longest = 4, .lowest = 1, .highest = 9999});
  if (!to) return EntryPoint::CommandLoop;
  bool neighbour = false;
  // The typed number is compared as a double, so 12.5 matches no warp and the later cast to int
  // loses nothing.
  for (int i = 1; i <= kWarps; ++i) neighbour = neighbour || game.WarpList[i] == *to;
  if (!neighbour) {
    term.ShowLine("");
    term.Color(kWhite);
    term.Bright();
    term.ShowLine("You can't get there from here.");
    return EntryPoint::CommandLoop;
  }
  // Comes after the warp check, so a mistyped sector costs no turn.
  switch (SpendTurn(game)) {
    case TurnSpent::kShipLost:
      return EntryPoint::Arrive;  // which tells him and ends the call
    case TurnSpent::kMovedMeanwhile:
      return EntryPoint::Arrive;  // shown where he now stands; no turn spent
    case TurnSpent::kNoneLeft:
      NoTurnsLeft(game);
      return EntryPoint::CommandLoop;
    case TurnSpent::kSpent:
      break;
  }
  if (MoveShip(game, static_cast<int>(*to))) return EntryPoint::LeaveGame;
  return EntryPoint::Arrive;
}

// The sector the ship arrives in is read with the view its display shows.
EntryPoint Arrive(Game& game) {
  const SectorView view = ViewSector(game);
  const PlayerRecord& me = view.me;
  if (ToldShipLost(game, me)) return EntryPoint::LeaveGame;
  game.CurrentSector = me.sector();
  const SectorRecord& sector = view.sector;
  for (int i = 1; i <= kWarps; ++i) game.WarpList[i] = sector.warp(i);
  const int owner = sector.fighter_owner();
  // Free means the caller's own fighters, none at all, or a teammate's. IsPlayer is tested first
  // so that an owner number that is no player is never read as a record.
  const bool free = owner == game.PlayerRec || sector.fighters() == 0 ||
                    (game.Map().IsPlayer(owner) && me.on_team() == 1 &&
                     game.Data().ReadPlayer(owner).team() == game.MyTeam);
  if (!free) return EntryPoint::GuardedSector;
  // Tested after the guard check, so foreign fighters at the base have to be dealt with first.
  if (game.CurrentSector == kCabalBase) return EntryPoint::ConquerCabalBase;
  ShowSector(game, view);
  return CommandPrompt(game);
}

// Returns CommandLoop instead of prompting itself, so the record is read again first.
EntryPoint ShowSectorAndPrompt(Game& game) {
  ShowSector(game);
  return EntryPoint::CommandLoop;
}

}  // namespace dh
