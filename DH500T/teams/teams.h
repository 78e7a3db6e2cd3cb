#pragma once
// Teams: creating, joining and quitting them, passing credits and fighters
// to a team mate, and finding the team's other members.
#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"

namespace dh {

// The T command: the team menu, until key 1 leads to Arrive.
EntryPoint TeamMenu(Game& game);

}  // namespace dh
