#pragma once
// Sub-space radio messages (DHRMSG.DAT).
#include <string>

#include "DH2SUB/game.h"

namespace dh {

// Stores a message for to. It is shown to another caller, so the text keeps
// its printable characters only (escape sequences go whole), at most 74.
void SendRadio(Game& game, int to, int from, const std::string& text);
// Shows and marks as read the player's waiting messages.
void DeliverRadio(Game& game, int player);

}  // namespace dh
