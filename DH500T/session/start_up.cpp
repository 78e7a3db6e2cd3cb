#include <algorithm>

#include "DH2SUB/events.h"
#include "DH2SUB/typed_number.h"
#include "DH2SUB/utility.h"
#include "DH500T/session/session.h"
#include "door/drop_file.h"
#include "store/num.h"
#include "store/text_file.h"

namespace dh {
namespace {

constexpr const char* kAnsiScreenName = "DHANSI.DAT";

void Banner(Game& game, int color, const std::string& text, bool new_line_first = false) {
  Terminal& term = game.term;
  term.Color(color);
  if (!text.empty()) game.kit.block.BannerLine = 1;
  if (new_line_first) term.NewLineFirst = 1;
  term.ShowLine(text);
}

void ShowBanner(Game& game) {
  const KitBlock& b = game.kit.block;
  // The sector count is fixed when the universe is made.
  const GameSettings& settings = game.Data().settings();
  game.kit.KitClearScreen();
  Banner(game, kMagenta, "Drifthaul (v.ii)", true);
  game.term.ShowLine("");
  Banner(game, kWhite, "A game of trade, conquest and cunning among the stars", true);
  Banner(game, kBrown, "Copyright (C) 2026 the Drifthaul developers");
  Banner(game, kGreen, "Release 3.3.DH2_500T", true);
  Banner(game, kMagenta, Num(settings.sector_count()) + " Sector Version");
  game.term.ShowLine("");
  Banner(game, kCyan, b.BoardName);
  // A board that names no sysop (DOOR32.SYS carries no sysop name) gets no line.
  if (!b.SysopFirstName.empty() || !b.SysopLastName.empty()) {
    Banner(game, kWhite, "Sysop: " + b.SysopFirstName + " " + b.SysopLastName);
  }
  game.term.ShowLine("");
  Banner(game, kGreen, "Converted to PCBoard");
  Banner(game, kWhite, "by");
  Banner(game, kBrown, "the Drifthaul crew, for every trader out there.");
  Banner(game, kBlue, "May your holds stay full and your fighters many.");
  Banner(game, kBlue, "Fly safe, trade hard, and mind the Cabal.");
  game.term.ShowLine("");
  game.kit.KitPause();
  game.kit.KitClearScreen();
}

// The ANSI title screen for callers who can see it, then the news. A game
// without news has no DHNEWS.DAT yet; one without its title screen shows none
// and says so in the sysop log.
void ShowNews(Game& game) {
  game.kit.KitClearScreen();
  if (game.kit.block.CallerHasAnsi == 1) {
    if (FileExists(kAnsiScreenName)) {
      ShowFile(game, kAnsiScreenName);
    } else {
      LogSysop(game, StampText(game.clock.Now()) + " " + kAnsiScreenName + " not found: no title screen shown");
    }
  }
  game.kit.KitClearScreen();
  if (!FileExists(kNewsFileName)) return;
  for (const std::string& line : ReadTextLines(kNewsFileName)) game.term.ShowLine(line);
}

// A name as the board gave it, made safe to show and store: escape sequences
// and every character outside blank to "~" go, then it is split again at its
// first blank.
void KeepPrintable(std::string& first, std::string& last) {
  SplitName(PrintableText(WithoutEscapes(first + " " + last)), first, last);
}

}  // namespace

void ProgramStart(Game& game) {
  KitBlock& b = game.kit.block;
  b.ProgramTitle = "Drifthaul v.ii";
  b.ProgramVersion = " 3.3.DH2_500T";
  b.ProgramName = "DH500T.";
  game.kit.KitStart();
  game.options = ReadOptions();
  const double idle = std::clamp(DecimalValue(game.options.idle_time), 0.0, static_cast<double>(kHighestInt));
  game.kit.SetTimeLimits(static_cast<int>(idle), game.options.max_time);
  game.MaintenanceRunning = false;
  game.MustLeave = false;
  KeepPrintable(b.CallerFirstName, b.CallerLastName);
  KeepPrintable(b.SysopFirstName, b.SysopLastName);
  b.BoardName = PrintableText(WithoutEscapes(b.BoardName));
  // A drop file that names no board (DOOR.SYS) gets the name the kit's
  // goodbye falls back on, so that the banner names the board the goodbye
  // returns to.
  if (b.BoardName.empty()) b.BoardName = "the board";
  Capitalise(b.CallerFirstName);
  Capitalise(b.CallerLastName);
  game.kit.KitClearScreen();
}

EntryPoint StartGame(Game& game) {
  Terminal& term = game.term;
  OpenDataFile(game);
  if (MaintenanceDue(game, game.Data().settings())) {
    term.Color(kWhite);
    term.Effect(kBold);
    term.ShowLine("Running maintence program...");
    return EntryPoint::DailyMaintenance;
  }
  ShowBanner(game);
  ShowNews(game);
  term.ShowLine("");
  term.Color(kWhite);
  term.Bright();
  term.ShowLine("Initializing...");
  game.Today = DayNumber(game);
  term.ShowLine("");
  if (game.options.aliases == 1) AliasDialogue(game);
  return LogOn(game);
}

}  // namespace dh
