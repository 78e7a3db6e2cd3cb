/*
 * Runs the sysop editor from entry to exit and supplies the input, output and search helpers its
 * screens share. RunEditor closes the data file, lets the caller in, opens the file again and
 * hands control to a menu whose commands each start one screen. Text shown and answers read pass
 * through the single buffer EditorLine, so an answer has to be used or copied before the next line
 * is shown. The helpers build on one another: the number questions end in AskWhole, the three
 * record searches in FindByName. Both ways out of RunEditor close the data file again.
 */
#include "DHEDIT/editor.h"

#include <cmath>
#include <limits>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/path.h"
#include "DH2SUB/utility.h"
#include "store/num.h"
#include "store/text_file.h"
#include "store/undo_journal.h"

namespace dh {
namespace {

// Route searches go on while the level is below 9999: they fail only where
// no route exists at all.
constexpr int kRouteLastLevel = 9998;
// The main menu's help list: two commands to a line, the second at column
// 26; a command on a line of its own stands after 15 blanks.
constexpr std::size_t kHelpColumnWidth = 25;
constexpr std::size_t kHelpOwnLineIndent = 15;

// Drops the open data file before the farewell lines, so nothing after this call may read records
// until the file is opened again.
void ReturnToGameSequence(Editor& ed) {
  ed.game.data.reset();
  EditorShowLine(ed, "");
  EditorShowLine(ed, "Returning to Drifthaul...");
}

// The answer must be the editor password exactly; a wrong one is logged.
bool PasswordAccepted(Editor& ed) {
  const KitBlock& b = ed.game.kit.block;
  EditorShowText(ed, "Password please: ");
  EditorAskLine(ed);
  // The password is kept in the settings, so the file has to be open before the comparison; the
  // question itself is asked with the file closed. EditorLine still holds the answer here, because
  // nothing has been shown since it was read.
  OpenDataFile(ed.game);
  if (ed.EditorLine == ed.Data().settings().editor_password()) {
    EditorShowLine(ed, "Good guess " + b.CallerFirstName + "!");
    return true;
  }
  const std::string line = StampText(ed.game.clock.Now()) + ": " + b.CallerFirstName + " " + b.CallerLastName +
                           " ---> Illegal attempt at editor  <---";
  EditorLog(ed, line);
  EditorShowLine(ed, line);
  return false;
}

void InstructionsQuestion(Editor& ed) {
  if (AskYesNoLine(ed.game, {.text = "Do you want DHEDIT instructions (Y/N) [N]? "}, false, 'N')) {
    ShowInstructions(ed);
  }
}

void UnknownCommand(Editor& ed) { EditorShowLine(ed, "Invalid command.  Enter ? for Help"); }

// A main-menu command: its heading, then its screen.
std::function<ScreenEnd(Game&)> Screen(Editor& ed, const char* heading, ScreenEnd (*screen)(Editor&)) {
  // The function runs later, from inside RunMenu, and holds ed by reference: the Editor must
  // outlive the menu. The heading is kept as a bare pointer, which suits the string literals
  // passed in.
  return [&ed, heading, screen](Game&) {
    EditorShowLine(ed, heading);
    return screen(ed);
  };
}

Menu<ReturnToGame> MainMenu(Editor& ed) {
  return {
      .rows =
          {
              {'A', "A - Team Editor    ", kOwnLine, Screen(ed, "<Team Editor>", TeamEditor)},
              {'C', "C - Cabal editor", kAlways, Screen(ed, "<Cabal editor>", CabalEditor)},
              {'D', "D - Daily message editor", kAlways, Screen(ed, "<Daily message editor>", EventEditor)},
              {'G', "G - edit General info", kAlways, Screen(ed, "<General info>", GeneralEditor)},
              {'L', "L - Planet editor", kAlways, Screen(ed, "<Planet editor>", PlanetEditor)},
              {'M', "M - radio Message editor", kAlways, Screen(ed, "<Radio Message Editor>", RadioEditor)},
              {'P', "P - Port editor", kAlways, Screen(ed, "<Port Editor>", PortEditor)},
              {'R', "R - Report on players", kAlways, Screen(ed, "<Report>", PlayerReport)},
              {'S', "S - Sector editor", kAlways, Screen(ed, "<Sector Editor>", SectorEditor)},
              {'T', "T - Return to Drifthaul", kAlways,
               [&ed](Game&) -> ScreenEnd {
                 EditorShowLine(ed, "<Drifthaul>");
                 // A value, unlike the nothing other commands return to stay in the menu, ends
                 // RunMenu; RunEditor then goes on to ReturnToGameSequence.
                 return ReturnToGame{};
               }},
              {'U', "U - User editor", kAlways, Screen(ed, "<User Editor>", UserEditor)},
              {'Z', "Z - Instructions", kOwnLine,
               [&ed](Game&) -> ScreenEnd {
                 EditorShowLine(ed, "<Instructions>");
                 InstructionsQuestion(ed);
                 return std::nullopt;
               }},
          },
      .prompt =
          [&ed](Game& game) {
            static const char* const kFixed[] = {"Well? ", "What now! ", nullptr, "Speak: "};
            EditorShowLine(ed, "");
            EditorShowLine(ed, "DHEDIT Main functions (?=help)");
            // The pick counts from 1, hence the index pick - 1. The null entry stands for the
            // prompt built from the caller's name: a pick of 3 reads kFixed[2], finds null and
            // shows the first name followed by " say? ".
            const int pick = game.random.Random(4);
            const char* fixed = kFixed[pick - 1];
            EditorShowText(ed, fixed != nullptr ? fixed : game.kit.block.CallerFirstName + " say? ");
          },
      .read_key = [&ed](Game&) { return EditorKey(ed); },
      .help_heading = [&ed](Game&) { EditorShowLine(ed, ""); },
      .help_line = [&ed](Game&, const std::string& line) { EditorShowLine(ed, line); },
      .help_footer = [&ed](Game&) { EditorShowLine(ed, ""); },
      .help_layout =
          [](const std::vector<HelpEntry>& entries) {
            return TwoColumnList(entries, kHelpColumnWidth, kHelpOwnLineIndent);
          },
      .on_enter = [&ed](Game&) { EditorShowLine(ed, "(? = Help)"); },
      .on_other = [&ed](Game&) { UnknownCommand(ed); },
  };
}

}  // namespace

// RunEditor comes back with the data file closed, whether or not the password was accepted, so
// start-up has to open it anew.
EntryPoint EditorActivity(Game& game) {
  RunEditor(game);
  game.options.aliases = 0;
  return EntryPoint::StartGame;
}

void RunEditor(Game& game) {
  Editor ed(game);
  game.data.reset();
  EditorShowLine(ed, "Drifthaul DATA Editor");
  EditorShowLine(ed, "Copyright (C) 2026 the Drifthaul developers");
  EditorShowLine(ed, "");
  if (game.kit.block.CallerIsSysop == 1) {
    EditorShowLine(ed, "Since you're in LOCAL mode, you don't need to enter a password.");
  } else if (!PasswordAccepted(ed)) {
    ReturnToGameSequence(ed);
    return;
  }
  EditorShowLine(ed, "");
  // Needed for the sysop, who skips PasswordAccepted and so arrives here with the file still
  // closed.
  OpenDataFile(game);
  RunMenu(game, MainMenu(ed));
  ReturnToGameSequence(ed);
}

Editor::Editor(Game& g) : game(g) {
  // The hook captures this, so it is valid only while this Editor lives at this address; that is
  // why copying is deleted and the destructor removes the hook. EchoToPrinter is tested at each
  // call, so switching it takes effect with the next text shown.
  game.term.echo = [this](std::string_view text) {
    if (EchoToPrinter == 1) AppendText(kPrintFileName, std::string(text));
  };
}

Editor::~Editor() { game.term.echo = nullptr; }

void EditorShowLine(Editor& ed) { ed.game.term.ShowLine(ed.EditorLine); }

void EditorShowText(Editor& ed) { ed.game.term.ShowText(ed.EditorLine); }

void EditorAskLine(Editor& ed) {
  ed.game.term.AskLine();
  ed.EditorLine = ed.game.term.LineText;
}

void EditorShowLine(Editor& ed, std::string_view text) {
  ed.EditorLine = text;
  EditorShowLine(ed);
}

void EditorShowText(Editor& ed, std::string_view text) {
  ed.EditorLine = text;
  EditorShowText(ed);
}

char EditorKey(Editor& ed) {
  EditorAskLine(ed);
  if (ed.EditorLine.empty()) return '\r';
  // 223 is all bits but the one worth 32: 'c' (99) becomes 67, 'C'. The same mask turns '?' (63)
  // into 31, so it is compared in masked form. A digit such as '1' (49) becomes 17 and ends as
  // '\0'. The unsigned cast keeps characters above 127 from turning negative.
  const int key = static_cast<unsigned char>(ed.EditorLine[0]) & 223;
  if (key == ('?' & 223)) return '?';
  return key >= 'A' && key <= 'Z' ? static_cast<char>(key) : '\0';
}

std::function<void(Game&)> CommandPrompt(Editor& ed, const std::string& text) {
  // The text is captured by value because the prompt is shown long after the caller's string may
  // be gone.
  return [&ed, text](Game&) {
    EditorShowLine(ed, "");
    EditorShowText(ed, text);
  };
}

std::optional<std::string> AskName(Editor& ed, const std::string& prompt, const std::string& too_long,
                                   bool new_line_first) {
  for (;;) {
    if (new_line_first) EditorShowLine(ed, "");
    EditorShowText(ed, prompt);
    EditorAskLine(ed);
    if (ed.EditorLine.empty()) return std::nullopt;
    if (ed.EditorLine.size() <= static_cast<std::size_t>(kTextWidth)) return ed.EditorLine;
    EditorShowLine(ed, too_long);
  }
}

std::string AskWithHelp(Editor& ed, const std::string& prompt, const std::vector<std::string>& help,
                        bool new_line_first) {
  for (;;) {
    if (new_line_first) EditorShowLine(ed, "");
    EditorShowText(ed, prompt);
    EditorAskLine(ed);
    if (ed.EditorLine != "?") return ed.EditorLine;
    for (const std::string& line : help) EditorShowLine(ed, line);
  }
}

std::string RangeMessage(int lowest, int highest) {
  return "Must be from " + std::to_string(lowest) + " to " + std::to_string(highest) + ".";
}

std::optional<int> AskWhole(Editor& ed, const std::string& prompt, const WholeRules& rules) {
  // Every answer that rounds into the range, and no other.
  const NumberRules number{
      .longest = std::numeric_limits<std::size_t>::max(),
      .empty = rules.empty ? std::optional<double>(*rules.empty) : std::nullopt,
      .lowest = rules.lowest - 0.5,
      .highest = std::nextafter(rules.highest + 0.5, -std::numeric_limits<double>::infinity()),
      .out_of_range = Refusal::kAskAgain,
      .range_message = rules.range_message.value_or(RangeMessage(rules.lowest, rules.highest)),
      .help = rules.help,
      .command = rules.command,
  };
  const std::optional<double> value =
      AskNumber(ed.game, {.text = prompt, .new_line_first = rules.new_line_first}, number);
  if (!value) return std::nullopt;
  return NearestWhole(*value);
}

int DaysAgo(Editor& ed, int day) { return DayNumber(ed.game) - day; }

std::optional<int> AskDaysAgo(Editor& ed, const std::string& prompt, const std::function<void()>& help) {
  const int today = DayNumber(ed.game);
  // Subtracting from today turns the range round: the highest storable day gives the lowest
  // answer. With today at 1000 and a highest day of 32767, the answer -31767 is still accepted and
  // stores 32767. Negative answers therefore mean days to come.
  const std::optional<int> ago =
      AskWhole(ed, prompt, {.lowest = today - kHighestInt, .highest = today - kLowestInt, .help = help});
  if (!ago) return std::nullopt;
  return today - *ago;
}

// The settings are read again after the append, so the data file must be open when this is called;
// PasswordAccepted opens it before it logs.
void EditorLog(Editor& ed, const std::string& line) {
  AppendLogLine(ed.game.retry, ed.game.clock, kSysopLogName, line);
  ed.Data().ReadSettings();
}

namespace {

// The search of FindPlayer, FindPort and FindPlanet over first ... last.
int FindByName(Editor& ed, const std::string& text, int first, int last, std::function<std::string(int)> name_of) {
  // The callbacks let one search serve players, ports and planets: name_of fetches a record's name
  // when the search asks for it, and an empty answer to the confirming question counts as yes.
  return SearchByNumberOrName(text, {.first = first,
                                     .last = last,
                                     .name_of = std::move(name_of),
                                     .confirm = [&ed](const std::string& name) {
                                       return AskYesNoLine(ed.game, {.text = name + " (Y/N)[Y]? "}, true);
                                     },
                                     .not_found = [&ed] { EditorShowLine(ed, "Not found."); }});
}

}  // namespace

int FindPlayer(Editor& ed, const std::string& text) {
  // Names are searched from record 2 on, unlike ports and planets, which start at 1.
  return FindByName(ed, text, 2, ed.Map().last_player_record, [&ed](int p) { return ed.Data().ReadPlayer(p).name(); });
}

int FindPort(Editor& ed, const std::string& text) {
  return FindByName(ed, text, 1, ed.Map().ports(), [&ed](int k) { return ed.Data().ReadPort(k).name(); });
}

int FindPlanet(Editor& ed, const std::string& text) {
  return FindByName(ed, text, 1, ed.Map().planets(), [&ed](int k) { return ed.Data().ReadPlanet(k).name(); });
}

void PadColumn(double number, int column, std::string& line) {
  const std::string text = Num(number);
  const long long blanks = static_cast<long long>(column) - static_cast<long long>(line.size() + text.size());
  if (blanks > 0) line.append(static_cast<std::size_t>(blanks), ' ');
  line += text;
  line += ' ';
}

void ShowInstructions(Editor& ed) {
  EditorShowLine(ed, "");
  for (const std::string& line : ReadTextLines(kEditorDocName)) EditorShowLine(ed, line);
  ed.Data().ReadSettings();
}

void EditorFindPath(Editor& ed, int from, int to) {
  Kit& kit = ed.game.kit;
  // The dots go straight to the kit, so they leave EditorLine alone and bypass the terminal's echo
  // hook. After a route is found, the empty local line ends their row; it is left out when both
  // sectors are the same.
  if (SearchPath(ed.game, from, to, kRouteLastLevel, [&kit](int) { kit.ShowLocalText("."); })) {
    if (from != to) kit.ShowLocal("");
    return;
  }
  const std::string text = "*** Error - Sector path not found - from sector" + Num(from) + " to sector" + Num(to);
  EditorLog(ed, text);
  EditorShowLine(ed, text);
}

}  // namespace dh
