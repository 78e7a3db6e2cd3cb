// The player/sector report: every player ranked by the worth of his ship,
// then every guarded sector; also printed when the sysop asks.
#include "DH2SUB/dialogue.h"
#include "DH2SUB/scoreboard.h"
#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "store/num.h"

namespace dh {
namespace {

// Builds the report as lines of fixed columns and sends each to the editor's screen, and to the
// printer while EchoToPrinter is set. PlayerReport raises that flag after its question, has
// RankForReport rank the game and collect the player records, then shows the players in that order
// and the guarded sectors in sector order. The flag is lowered at the end, so later editor output
// is not printed.
constexpr std::size_t kNameWidth = 20;

// The name in its column: padded to 20, and a long one cut to its last 20.
std::string NameColumn(std::string name) {
  // A name of 21 characters is left whole: it uses up the spare space before the Day column, which
  // still ends at 28.
  if (name.size() > kNameWidth + 1) return name.substr(name.size() - kNameWidth);
  if (name.size() < kNameWidth) name.resize(kNameWidth, ' ');
  return name;
}

void ShowPlayers(Editor& ed, const std::vector<RankedPlayer>& ranked) {
  if (ranked.empty()) {
    EditorShowLine(ed, "No players.");
    return;
  }
  EditorShowLine(ed, " #  Name                 Day  KB Trn  Loc  Crdts  Ftrs  CH Ore Org Eqp");
  EditorShowLine(ed, "=== ==================== ===  == ===  ===  =====  ====  == === === ===");
  for (const RankedPlayer& r : ranked) {
    const PlayerRecord& p = r.player;
    std::string line;
    PadColumn(r.record, 3, line);
    line += NameColumn(p.name());
    PadColumn(DaysAgo(ed, p.last_day_on()), 28, line);
    // The column stays blank for a living player. The next PadColumn pads to a fixed position, so
    // nothing has to be filled in here.
    if (p.killed_by() != 0) PadColumn(p.killed_by(), 32, line);
    PadColumn(p.turns_left(), 36, line);
    PadColumn(p.sector(), 41, line);
    // A value too wide for its column pushes the next ones right until the padding catches up:
    // credits of 123456.5 end at 51 instead of 48, and ore is the first back in place.
    PadColumn(p.credits(), 48, line);
    PadColumn(p.fighters(), 54, line);
    PadColumn(p.holds(), 58, line);
    PadColumn(p.ore(), 62, line);
    PadColumn(p.organics(), 66, line);
    PadColumn(p.equipment(), 70, line);
    EditorShowLine(ed, line);
  }
  EditorShowLine(ed, "Number of players:" + Num(static_cast<double>(ranked.size())));
}

std::string OwnerText(Editor& ed, int owner) {
  if (owner < 0) return "(Cabal)";
  if (owner == 0) return "(nobody)";
  // This test must come before the read below, because a sector can hold an owner number that
  // belongs to no player record.
  if (!ed.Map().IsPlayer(owner)) return UnknownPlayer(owner);
  return "(" + ed.Data().ReadPlayer(owner).name() + ")";
}

void ShowGuardedSectors(Editor& ed) {
  EditorShowLine(ed, "");
  EditorShowLine(ed, " Sr  Cl  Ftrs Who");
  EditorShowLine(ed, " === ==  ==== ===");
  for (int s = 1; s <= ed.Map().sectors(); ++s) {
    const SectorRecord sector = ed.Data().ReadSector(s);
    if (sector.fighters() == 0) continue;
    std::string line;
    PadColumn(s, 3, line);
    if (sector.port() != 0) PadColumn(ed.Data().ReadPort(sector.port()).port_class(), 6, line);
    PadColumn(sector.fighters(), 13, line);
    PadColumn(sector.fighter_owner(), 17, line);
    EditorShowLine(ed, line + OwnerText(ed, sector.fighter_owner()));
  }
}

}  // namespace

std::vector<RankedPlayer> RankForReport(Editor& ed) {
  // Ranking comes before the scan because it stores the rank values in the player records, and the
  // copies taken below should carry them.
  const std::vector<int> order = RankByWorth(ed.game, ShieldsCount::kNo);
  std::vector<PlayerRecord> players;
  // Free slots are collected too. The lookup players[r - 2] works only if the list starts at
  // record 2 and has no gaps.
  ed.Data().ScanPlayers(2, [&](int, const PlayerRecord& p) {
    players.push_back(p);
    return false;
  });
  std::vector<RankedPlayer> ranked;
  ranked.reserve(order.size());
  for (const int r : order) ranked.push_back({r, players[r - 2]});
  return ranked;
}

ScreenEnd PlayerReport(Editor& ed) {
  // The flag is set only after the answer, which keeps the question off the paper. Enter alone
  // means no.
  if (AskYesNoLine(ed.game, {.text = "Do you wish to print this report? "}, false)) ed.EchoToPrinter = 1;
  EditorShowLine(ed, "Ranking players...");
  const std::vector<RankedPlayer> ranked = RankForReport(ed);
  const DateTime now = ed.game.clock.Now();
  EditorShowLine(ed, "");
  EditorShowLine(ed, "");
  EditorShowLine(ed, "Player/Sector report: " + DateText(now) + " " + TimeText(now));
  EditorShowLine(ed, "");
  ShowPlayers(ed, ranked);
  ShowGuardedSectors(ed);
  ed.EchoToPrinter = 0;
  return std::nullopt;
}

}  // namespace dh
