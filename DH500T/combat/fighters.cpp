#include <cmath>

#include "DH2SUB/typed_number.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/entry.h"
#include "store/num.h"

namespace dh {
namespace {

constexpr int kFleetLimit = 9999;

}  // namespace

EntryPoint DropTakeFighters(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Drop/Take Fighters>");
  if (InUnion(game.CurrentSector)) {
    term.ShowNotice("You can't leave fighters in the Union (sectors 1-7)");
    return EntryPoint::CommandLoop;
  }
  const SectorRecord sector = game.Data().ReadSector(game.CurrentSector);
  if (sector.fighter_owner() != game.PlayerRec && sector.fighters() > 0) {
    term.ShowLine("There are already fighters in this sector!");
    return EntryPoint::CommandLoop;
  }
  const int held = sector.fighters();
  const int aboard = game.Data().ReadPlayer(game.PlayerRec).fighters();
  term.ShowNotice("You have [" + Num(aboard + held) + " ] fighters available.");
  term.Color(kBrown);
  term.ShowText("How many fighters do you want defending this sector? ");
  term.AskLine();
  if (term.LineText.size() > 4 || term.LineText.empty()) return EntryPoint::CommandLoop;
  const double stationed = std::floor(DecimalValue(term.LineText));
  if (stationed < 0) return EntryPoint::CommandLoop;
  const double fleet = aboard - stationed + held;
  if (fleet < 0) {
    term.ShowLine("You don't have that many ships available");
    return EntryPoint::CommandLoop;
  }
  if (fleet > kFleetLimit) {
    term.ShowLine("Too many ships in your fleet!  You are limited to 9999");
    return EntryPoint::CommandLoop;
  }
  const int n = static_cast<int>(stationed);
  game.Data().UpdateSector(game.CurrentSector, [&](SectorRecord& r) {
    r.set_fighters(n);
    r.set_fighter_owner(n > 0 ? game.PlayerRec : 0);
  });
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) { r.set_fighters(static_cast<int>(fleet)); });
  term.Color(kMagenta);
  term.NewLineFirst = 1;
  term.ShowLine("Done.  You have [" + Num(fleet) + " ] fighters in your fleet.");
  return EntryPoint::CommandLoop;
}

}  // namespace dh
