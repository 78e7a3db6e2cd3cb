/*
 * Runs the caller's prompt from a fixed table of commands, each a key, a help text and a handler.
 * A handler returns an optional entry point: a value names the activity the session goes on with,
 * and an empty result names none. The stored player record is checked before the prompt and again,
 * through the menu's hook, before a command, because other nodes can change it while the caller is
 * typing. Handlers that only show something return empty, while those that leave the prompt return
 * where to go.
 */
#include "DH2SUB/dialogue.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/sector_view.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"

namespace dh {
namespace {

using Command = std::optional<EntryPoint>;

Command Display(Game& game) {
  ShowHeading(game, "<Display>");
  ShowSector(game);
  return std::nullopt;
}

Command Info(Game& game) {
  ShowHeading(game, "<Info>");
  ShowShipInfo(game);
  return std::nullopt;
}

Command Instructions(Game& game) {
  ShowHeading(game, "<Instructions>");
  OfferInstructions(game);
  return std::nullopt;
}

Command Quit(Game& game) {
  ShowHeading(game, "<Quit>", kBold);
  const bool yes = AskYesNoKey(game, {.text = "Are you sure? (y/n) [N] ", .colour = kGreen, .new_line_first = true},
                               false);
  // A "no" names CommandLoop instead of returning empty, so the stored record is read again before
  // the next prompt.
  return yes ? EntryPoint::LeaveGame : EntryPoint::CommandLoop;
}

void InvalidCommand(Game& game) {
  game.term.Color(kBrown);
  game.term.NewLineFirst = 1;
  game.term.ShowLine("Invalid command. (? = HELP)");
}

// The sysop's editor: the data file is closed before it runs.
Command Editor(Game& game) {
  ShowHeading(game, "<DH Editor>");
  if (!AskYesNoKey(game, {.text = "Do you wish to use the editor? y/n [Y] ", .colour = kGreen, .new_line_first = true},
                   true)) {
    return std::nullopt;
  }
  ShowHeading(game, "[ Running Drifthaul Editor... ]");
  // Reached only after a yes: a caller who declines goes on playing and still needs the file open.
  game.data.reset();
  return EntryPoint::RunEditor;
}

// The caller's record as stored now, before his command: a ship lost
// meanwhile ends the call, and one the sysop moved to another sector is
// shown where it stands.
Command Refresh(Game& game) {
  const std::optional<PlayerRecord> me = CallerShip(game);
  if (!me) return EntryPoint::LeaveGame;
  // CurrentSector is what Arrive last stored. If it is 12 and the record now says 40, going
  // through Arrive loads the warps of 40; otherwise a move would still be checked against the
  // warps of 12.
  if (me->sector() != game.CurrentSector) return EntryPoint::Arrive;
  return std::nullopt;
}

const Menu<EntryPoint>& Commands() {
  // Built once, at the first call, so the returned reference stays valid. The handlers take the
  // game as an argument and the table keeps no session state.
  static const Menu<EntryPoint> menu{
      .rows =
          {
              {'A', "A - <A>ttack a player's ship", kAlways, Goto(EntryPoint::AttackShip)},
              {'C', "C - <C>omputer", kAlways, Goto(EntryPoint::ComputerMenu)},
              {'D', "D - re<D>isplay sector", kAlways, Display},
              {'E', "E - Drifthaul <E>ditor", kSysopOnly, Editor},
              {'F', "F - take or leave <F>ighters", kAlways, Goto(EntryPoint::DropTakeFighters)},
              {'G', "G - <G>amble", kAlways, GambleCommand},
              {'I', "I - <I>nfo on your ship", kAlways, Info},
              {'L', "L - <L>and on or create a planet.", kAlways, Goto(EntryPoint::LandOrCreatePlanet)},
              {'M', "M - <M>ove to another sector", kAlways, MoveCommand},
              {'P', "P - land at a space <P>ort (and trade)", kAlways, Goto(EntryPoint::DockAtPort)},
              {'Q', "Q - <Q>uit game", kAlways, Quit},
              {'T', "T - <T>eam menu", kAlways, Goto(EntryPoint::TeamMenu)},
              {'Z', "Z - instructions", kAlways, Instructions},
          },
      .prompt =
          [](Game& game) {
            game.term.ShowLine("");
            ShowPromptLine(game, {.text = "Command? (? = HELP) ", .colour = kBrown, .new_line_first = true});
          },
      .help_heading =
          [](Game& game) {
            ShowHeading(game, "<Help>");
            game.term.ShowLine("");
          },
      .help_line = [](Game& game, const std::string& line) { game.term.ShowNotice(line); },
      .on_enter = [](Game& game) { game.term.ShowLine("? = Help"); },
      .on_other = InvalidCommand,
      .before_command = Refresh,
  };
  return menu;
}

}  // namespace

EntryPoint CommandLoop(Game& game) {
  // The condition tests whether an entry point is present, not which one it is.
  if (const Command away = Refresh(game)) return *away;
  return CommandPrompt(game);
}

// An empty menu result becomes CommandLoop, so the driver always gets an entry point and the next
// round starts with a fresh read.
EntryPoint CommandPrompt(Game& game) { return MenuRound(game, Commands()).value_or(EntryPoint::CommandLoop); }

}  // namespace dh
