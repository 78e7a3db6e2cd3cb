#pragma once
// The event log (DHPMSG.DAT), the sysop log (DHMESG.DAT) and the news
// (DHNEWS.DAT).
#include <string>

#include "DH2SUB/game.h"
#include "store/message_files.h"
#include "store/text_file.h"

namespace dh {

// An event (kFightersDestroyed, kGroundTroopsDestroyed) for recipient, merged
// into the newest one when it repeats.
void WriteEvent(Game& game, int amount, int recipient, int actor, int sector, int type);
// A line in the sysop log, unless the sysop switched it off.
void LogSysop(Game& game, const std::string& text);
// An empty line, then text, in the news.
void LogNews(Game& game, const std::string& text);
// Squeezes the read events and the delivered radio messages out.
void CompressMessages(Game& game);

}  // namespace dh
