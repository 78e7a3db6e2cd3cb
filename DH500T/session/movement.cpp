#include "DH2SUB/movement.h"

#include "DH2SUB/sector_view.h"
#include "DH2SUB/typed_number.h"
#include "DH2SUB/utility.h"
#include "DH500T/combat/guarded_sector.h"
#include "DH500T/session/session.h"

namespace dh {

EntryPoint MoveCommand(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Move>");
  game.TurnsLeft = game.Data().ReadPlayer(game.PlayerRec).turns_left();
  if (game.TurnsLeft < 1) {
    term.ShowLine("I'm sorry but you don't have any turns left.");
    return EntryPoint::CommandLoop;
  }
  ShowWarpList(game, "Warps lead to: ", kGreen, kWhite);
  term.Color(kWhite);
  term.Effect(kBold);
  term.ShowText("To which sector? ");
  term.AskLine();
  const double to = DecimalValue(term.LineText);
  if (term.LineText.size() > 4 || to < 1 || to > 9999) return EntryPoint::CommandLoop;
  bool neighbour = false;
  for (int i = 1; i <= 6; ++i) neighbour = neighbour || game.WarpList[i] == to;
  if (!neighbour) {
    term.ShowLine("");
    term.Color(kWhite);
    term.Bright();
    term.ShowLine("You can't get there from here.");
    return EntryPoint::CommandLoop;
  }
  --game.TurnsLeft;
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) { r.set_turns_left(game.TurnsLeft); });
  if (MoveShip(game, static_cast<int>(to))) return EntryPoint::LeaveGame;
  return EntryPoint::Arrive;
}

EntryPoint Arrive(Game& game) {
  DataFile& data = game.Data();
  const PlayerRecord me = data.ReadPlayer(game.PlayerRec);
  game.CurrentSector = me.sector();
  game.SectorRec = data.ReadSector(game.CurrentSector);
  for (int i = 1; i <= 6; ++i) game.WarpList[i] = game.SectorRec.warp(i);
  const int owner = game.SectorRec.fighter_owner();
  const bool free = owner == game.PlayerRec || game.SectorRec.fighters() == 0 ||
                    (owner > 0 && me.on_team() == 1 && data.ReadPlayer(owner).team() == game.MyTeam);
  if (!free) return GuardedSectorMenu(game);
  if (game.CurrentSector == kCabalBase) return ConquerCabalBase(game);
  return ShowSectorAndPrompt(game);
}

EntryPoint ShowSectorAndPrompt(Game& game) {
  ShowSector(game);
  return EntryPoint::CommandLoop;
}

}  // namespace dh
