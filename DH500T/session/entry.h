#pragma once
// The game's entry points: every activity returns the one to go on with, and
// the session driver runs them one after another, so the stack stays flat.
#include "DH2SUB/game.h"

namespace dh {

enum class EntryPoint { StartGame, EnterGame, TaxCheck, Arrive, CommandLoop, LeaveGame, Done };

// The guarded-sector menu: entered from Arrive when foreign or Cabal
// fighters guard the sector.
EntryPoint GuardedSectorMenu(Game& game);
// The F command: deploy fighters in the sector or take them back.
EntryPoint DropTakeFighters(Game& game);

}  // namespace dh
