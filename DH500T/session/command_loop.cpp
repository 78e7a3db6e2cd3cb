#include "DH2SUB/sector_view.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"

namespace dh {
namespace {

// The commands that exist so far; the others answer as unknown keys.
void ShowHelp(Game& game) {
  ShowHeading(game, "<Help>");
  game.term.ShowLine("");
  for (const char* line : {"D - re<D>isplay sector", "F - take or leave <F>ighters", "G - <G>amble",
                           "I - <I>nfo on your ship", "M - <M>ove to another sector", "Q - <Q>uit game",
                           "Z - instructions"}) {
    game.term.ShowNotice(line);
  }
}

EntryPoint Quit(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Quit>", kBold);
  term.Color(kGreen);
  term.NewLineFirst = 1;
  term.ShowLine("Are you sure? (y/n) [N] ");
  term.AskKey();
  return term.LineText == "Y" ? EntryPoint::LeaveGame : EntryPoint::CommandLoop;
}

void InvalidCommand(Game& game) {
  game.term.Color(kBrown);
  game.term.NewLineFirst = 1;
  game.term.ShowLine("Invalid command. (? = HELP)");
}

}  // namespace

EntryPoint CommandLoop(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.Color(kBrown);
  term.NewLineFirst = 1;
  term.ShowLine("Command? (? = HELP) ");
  term.AskKey();
  const char key = term.LineText.empty() ? '\r' : term.LineText[0];
  switch (key) {
    case 'D':
      ShowHeading(game, "<Display>");
      ShowSector(game);
      break;
    case 'E':
      // E is the sysop's editor, which is not built yet: for the sysop it
      // answers as an unknown key; other callers get no word.
      if (game.kit.block.CallerIsSysop == 1) InvalidCommand(game);
      break;
    case 'F':
      return DropTakeFighters(game);
    case 'G':
      return GambleCommand(game);
    case 'I':
      ShowHeading(game, "<Info>");
      ShowShipInfo(game);
      break;
    case 'M':
      return MoveCommand(game);
    case 'Q':
      return Quit(game);
    case 'Z':
      ShowHeading(game, "<Instructions>");
      OfferInstructions(game);
      break;
    case '?':
      ShowHelp(game);
      break;
    case '\r':
      term.ShowLine("? = Help");
      break;
    default:
      InvalidCommand(game);
  }
  return EntryPoint::CommandLoop;
}

}  // namespace dh
