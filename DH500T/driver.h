#pragma once
// The session driver: runs a call from StartGame, entry point after entry
// point, until the caller leaves.
#include "DH2SUB/game.h"

namespace dh {

// Runs the call until the caller leaves (KitLeave throws CallEnded) or a
// run-time error ends it.
void RunSession(Game& game);

}  // namespace dh
