/*
 * Decides whether a menu row is offered to the caller, reads a key, and lays help entries out in
 * one or two columns. The menu templates filter rows through Offered before a layout function gets
 * them, so the layouts test no access rules; only the two-column one looks at a flag, kOwnLine.
 */
#include "DH2SUB/menu.h"

namespace dh {

bool Offered(Game& game, int flags) {
  if ((flags & kSysopOnly) != 0 && game.kit.block.CallerIsSysop != 1) return false;
  if ((flags & kTeamOnly) != 0 && game.Data().ReadPlayer(game.PlayerRec).on_team() != 1) return false;
  return true;
}

char ReadMenuKey(Game& game) {
  game.term.AskKey();
  return game.term.LineText.empty() ? '\r' : game.term.LineText[0];
}

std::vector<std::string> OneColumnList(const std::vector<HelpEntry>& entries) {
  std::vector<std::string> lines;
  for (const HelpEntry& entry : entries) {
    for (std::size_t start = 0;;) {
      const std::size_t end = entry.help.find('\n', start);
      lines.push_back(entry.help.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      // Text ending in "\n" gives one more, empty line: "a\n" becomes "a" and "".
      start = end + 1;
    }
  }
  return lines;
}

std::vector<std::string> TwoColumnList(const std::vector<HelpEntry>& entries, std::size_t width,
                                       std::size_t indent) {
  std::vector<std::string> lines;
  bool half = false;  // the last line holds one entry, waiting for its partner
  for (const HelpEntry& entry : entries) {
    if ((entry.flags & kOwnLine) != 0) {
      lines.push_back(std::string(indent, ' ') + entry.help);
      // Closes an open pair: A, B on its own line, C, D comes out as A / B / C D.
      half = false;
    } else if (half) {
      std::string& left = lines.back();
      if (left.size() < width) left.resize(width, ' ');
      left += entry.help;
      half = false;
    } else {
      lines.push_back(entry.help);
      half = true;
    }
  }
  return lines;
}

}  // namespace dh
