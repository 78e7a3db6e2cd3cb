#pragma once
// Combat: attacking ships, sectors guarded by other players' or the Cabal's
// fighters, the Cabal base, and stationing fighters.
#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"

namespace dh {

// Entered from Arrive when foreign or Cabal fighters guard the sector: the
// caller fights them, retreats, looks at his ship or quits.
EntryPoint GuardedSectorMenu(Game& game);
// The Cabal base, sector 85, entered free of foreign fighters: pays the
// conqueror, restocks the base and tells the news, unless another caller's
// conquest restocked it meanwhile; then Arrive.
EntryPoint ConquerCabalBase(Game& game);
// The F command: station fighters in the sector or take them back.
EntryPoint DropTakeFighters(Game& game);
// The A command: attack another player's ship in the sector; back to the
// command prompt.
EntryPoint AttackShip(Game& game);

}  // namespace dh
