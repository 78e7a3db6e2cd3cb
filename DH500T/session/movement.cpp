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
  if (game.TurnsLeft < 1) {
    NoTurnsLeft(game);
    return EntryPoint::CommandLoop;
  }
  ShowWarpList(game, "Warps lead to: ", kGreen, kWhite);
  const std::optional<double> to = AskNumber(game, {.text = "To which sector? ", .colour = kWhite, .effect = kBold},
                                             {.longest = 4, .lowest = 1, .highest = 9999});
  if (!to) return EntryPoint::CommandLoop;
  bool neighbour = false;
  for (int i = 1; i <= kWarps; ++i) neighbour = neighbour || game.WarpList[i] == *to;
  if (!neighbour) {
    term.ShowLine("");
    term.Color(kWhite);
    term.Bright();
    term.ShowLine("You can't get there from here.");
    return EntryPoint::CommandLoop;
  }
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

EntryPoint Arrive(Game& game) {
  DataFile& data = game.Data();
  const RecordMap& m = game.Map();
  PlayerRecord me;
  SectorRecord sector;
  bool free = false;
  {
    // The ship, its sector and the owner of the sector's fighters, read as
    // one view under one lock.
    const RecordFile::Lock view(data.file(), 2, m.last_sector_record, RecordFile::Access::kShared);
    me = data.ReadHeldAs<PlayerRecord>(m.Player(game.PlayerRec));
    if (!ShipLostMeanwhile(game, me)) {
      game.CurrentSector = me.sector();
      sector = data.ReadHeldAs<SectorRecord>(game.SectorRec());
      const int owner = sector.fighter_owner();
      free = owner == game.PlayerRec || sector.fighters() == 0 ||
             (m.IsPlayer(owner) && me.on_team() == 1 &&
              data.ReadHeldAs<PlayerRecord>(m.Player(owner)).team() == game.MyTeam);
    }
  }
  if (ToldShipLost(game, me)) return EntryPoint::LeaveGame;
  for (int i = 1; i <= kWarps; ++i) game.WarpList[i] = sector.warp(i);
  if (!free) return EntryPoint::GuardedSector;
  if (game.CurrentSector == kCabalBase) return EntryPoint::ConquerCabalBase;
  return ShowSectorAndPrompt(game);
}

EntryPoint ShowSectorAndPrompt(Game& game) {
  ShowSector(game);
  return EntryPoint::CommandLoop;
}

}  // namespace dh
