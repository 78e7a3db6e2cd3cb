#pragma once
#include "DH2SUB/game.h"

namespace dh {

// The day's maintenance run (entered from StartGame after "Running maintence
// program..." was shown); StartGame runs again afterwards.
void DailyMaintenance(Game& game);

}  // namespace dh
