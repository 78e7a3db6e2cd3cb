/*
 * Answers whether a row is offered to this caller, reads one key, and splits a row's help text
 * into lines for the menu rounds.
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

void ShowHelpLines(Game& game, const std::string& help, const std::function<void(Game&, const std::string&)>& line) {
  // Text without a newline gives one call, and so does an empty text, with an empty line.
  for (std::size_t start = 0;;) {
    const std::size_t end = help.find('\n', start);
    line(game, help.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

}  // namespace dh
