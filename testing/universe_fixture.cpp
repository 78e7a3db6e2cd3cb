/*
 * Copies a player's stored record and his sector's warps into the session fields, and answers
 * tests' questions about the shown lines. LinesAfter and After build on LinesFrom, so all three
 * use its first exact match and come back empty when nothing matches.
 */
#include "testing/universe_fixture.h"

#include <algorithm>

#include "store/text_file.h"

namespace dh::testing {

void UniverseTest::PlayAs(int p) {
  const PlayerRecord r = game.Data().ReadPlayer(p);
  game.PlayerRec = p;
  game.PlayerName = r.name();
  game.MyTeam = r.team();
  game.TurnsLeft = r.turns_left();
  game.CurrentSector = r.sector();
  const SectorRecord here = game.Data().ReadAs<SectorRecord>(game.SectorRec());
  // Both sides count warps from 1, so WarpList[0] is left as it was.
  for (int i = 1; i <= kWarps; ++i) game.WarpList[i] = here.warp(i);
}

std::vector<std::string> UniverseTest::LinesFrom(const std::string& from, std::size_t n) const {
  const std::vector<std::string> lines = Lines();
  const auto it = std::find(lines.begin(), lines.end(), from);
  std::vector<std::string> out(it, lines.end());
  if (out.size() > n) out.resize(n);
  return out;
}

std::vector<std::string> UniverseTest::LinesAfter(const std::string& from, std::size_t n) const {
  // Asks for one more line because the match itself is dropped below: n = 1 fetches two and keeps
  // the second. kAll is the largest size_t, so adding 1 would wrap to 0 and return nothing.
  std::vector<std::string> out = LinesFrom(from, n == kAll ? kAll : n + 1);
  if (!out.empty()) out.erase(out.begin());
  return out;
}

std::string UniverseTest::After(const std::string& line) const {
  const std::vector<std::string> next = LinesAfter(line, 1);
  return next.empty() ? "" : next.front();
}

std::vector<std::string> UniverseTest::LinesStarting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& line : Lines()) {
    if (line.starts_with(prefix)) out.push_back(line);
  }
  return out;
}

void UniverseTest::ExpectLooks(const std::vector<Look>& looks) const {
  for (const Look& look : looks) {
    const ScriptKit::Piece& piece = PieceOf(look.text);
    // Tests whether a value was given, not the value itself, so an expected 0 is still checked.
    if (look.color) {
      EXPECT_EQ(piece.color, *look.color) << look.text;
    }
    if (look.effect) {
      EXPECT_EQ(piece.effect, *look.effect) << look.text;
    }
    if (look.bright) {
      EXPECT_EQ(piece.bright, *look.bright) << look.text;
    }
  }
}

std::vector<std::string> UniverseTest::SysopLog() const {
  return FileExists(kSysopLogName) ? ReadTextLines(kSysopLogName) : std::vector<std::string>{};
}

}  // namespace dh::testing
