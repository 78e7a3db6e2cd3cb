#pragma once
// The sysop editor: every record of the universe looked at and changed one
// answer at a time, each accepted answer written at once, in one locked
// update of the record as it stands then (callers on other nodes play on
// meanwhile). The editor talks to the caller through the kit itself and sets
// no colour: all it shows comes in the colour in force when it was entered.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"

namespace dh {

// Command E's activity: the editor, then start-up again (the data file
// reopened, the caller looked up again) without the alias dialogue.
EntryPoint EditorActivity(Game& game);
// The editor itself: the password unless the caller is the sysop, then the
// main menu. The data file is closed on entry and again on return.
void RunEditor(Game& game);

// The print file that stands for the local printer.
inline constexpr const char* kPrintFileName = "DHPRINT.TXT";
// The sysop's instructions for the editor.
inline constexpr const char* kEditorDocName = "DHEDITOR.DOC";

// What the editor keeps from entry to exit. Everything it shows goes
// through the game's terminal, its own lines and the shared questions'
// alike, and so through the printer echo.
struct Editor {
  explicit Editor(Game& game);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  Game& game;
  // The working line: what EditorShowLine and EditorShowText send, and what
  // EditorAskLine read.
  std::string EditorLine;
  // 1: every line and prompt shown is also printed (appended to
  // DHPRINT.TXT, lines ended by CR LF).
  int EchoToPrinter = 0;

  DataFile& Data() { return game.Data(); }
  const RecordMap& Map() const { return game.Map(); }
};

// A main-menu screen ends back at the main menu (nothing) or leads back to
// the game at once.
struct ReturnToGame {};
using ScreenEnd = std::optional<ReturnToGame>;

// EditorLine shown as a line, or as text without a line end (every prompt).
void EditorShowLine(Editor& ed);
void EditorShowText(Editor& ed);
// Reads a line into EditorLine exactly as typed (no trimming, case kept).
void EditorAskLine(Editor& ed);
// Conveniences: EditorLine set, then shown.
void EditorShowLine(Editor& ed, std::string_view text);
void EditorShowText(Editor& ed, std::string_view text);

// The command an answer selects: its first character with bit 5 cleared, so
// that a letter counts in either case; '?' for "?"; '\r' for an empty line;
// '\0' for any other character. Reads the line (left in EditorLine).
char EditorKey(Editor& ed);

// A screen's command that asks its own questions, then leads back to the
// screen's prompt.
template <class Next>
std::function<std::optional<Next>(Game&)> Stay(Editor& ed, void (*command)(Editor&)) {
  return [&ed, command](Game&) -> std::optional<Next> {
    command(ed);
    return std::nullopt;
  };
}

// A screen's command prompt, for Menu::prompt: an empty line, then the text.
std::function<void(Game&)> CommandPrompt(Editor& ed, const std::string& text);

// A name of at most 40 characters typed after the prompt (after an empty
// line when asked); a longer one is refused with too_long and asked for
// again. Nothing for an empty line.
std::optional<std::string> AskName(Editor& ed, const std::string& prompt, const std::string& too_long,
                                   bool new_line_first = false);

// The prompt, then a line; "?" alone shows the help lines and asks again.
// new_line_first: an empty line before each asking.
std::string AskWithHelp(Editor& ed, const std::string& prompt, const std::vector<std::string>& help,
                        bool new_line_first = false);

// The range of a 16-bit field, and the line that refuses a number outside a range.
std::string RangeMessage(int lowest, int highest);

// A whole number for a 16-bit field (or a narrower range), typed as a line
// after the prompt and rounded to the nearest whole number; an answer that
// is no number is 0. An answer outside lowest ... highest is answered with
// the range message and the question again; an empty line gives `empty`,
// or nothing (no change).
struct WholeRules {
  int lowest = kLowestInt;
  int highest = kHighestInt;
  std::optional<std::string> range_message{};  // none: RangeMessage(lowest, highest); "": asked again without a word
  std::optional<int> empty{};
  bool new_line_first = false;  // an empty line before each asking
  std::function<void()> help{};  // "?" alone shows it and asks again
  std::function<bool(const std::string&)> command{};  // as NumberRules::command
};
std::optional<int> AskWhole(Editor& ed, const std::string& prompt, const WholeRules& rules = {});

// Dates are shown and typed as days before today's day number.
int DaysAgo(Editor& ed, int day);
// Asks "how many days ago" and returns the day number to store; nothing for
// an empty line. The range keeps the stored day a 16-bit number.
std::optional<int> AskDaysAgo(Editor& ed, const std::string& prompt, const std::function<void()>& help);

// The line appended to the sysop log DHMESG.DAT, whatever sysop_messages_off
// says.
void EditorLog(Editor& ed, const std::string& line);

// A player record number for the text: 0 for an empty text; a text whose
// value is not 0 is that number, unchecked (callers check the range);
// otherwise each player whose name contains the text (case counts) is
// offered in record order until one is confirmed, else "Not found." and 0.
int FindPlayer(Editor& ed, const std::string& text);
// The same over the ports, giving a port number, and over the planets.
int FindPort(Editor& ed, const std::string& text);
int FindPlanet(Editor& ed, const std::string& text);

// Appends the number (in numeric text form) to the line so that it ends at
// character position `column`, then one blank; a number that does not fit
// is appended with no blanks in front.
void PadColumn(double number, int column, std::string& line);

// Lists DHEDITOR.DOC after an empty line (a missing file is a run-time error).
void ShowInstructions(Editor& ed);

// The main menu's screens.
ScreenEnd UserEditor(Editor& ed);
ScreenEnd SectorEditor(Editor& ed);
ScreenEnd PortEditor(Editor& ed);
ScreenEnd PlanetEditor(Editor& ed);
ScreenEnd CabalEditor(Editor& ed);
ScreenEnd GeneralEditor(Editor& ed);
ScreenEnd PlayerReport(Editor& ed);
ScreenEnd EventEditor(Editor& ed);
ScreenEnd RadioEditor(Editor& ed);
ScreenEnd TeamEditor(Editor& ed);

// The report's ranking: the game's ranking pass with the ships' shields left
// out (rank_value: the ship's worth plus 100 for each fighter guarding a
// sector; 0 dead, -1 an empty slot), rank_value and rank_next written where
// they change. Returns the ranked players, best first, equal values in
// record order.
struct RankedPlayer {
  int record = 0;
  PlayerRecord player;
};
std::vector<RankedPlayer> RankForReport(Editor& ed);

// The editor's route search: the game's breadth-first search over every
// level a route can have, a "." on the local screen after each sector
// expanded without reaching `to`. A failure is logged and shown; either way
// game.path holds the result as FindPath leaves it.
void EditorFindPath(Editor& ed, int from, int to);

}  // namespace dh
