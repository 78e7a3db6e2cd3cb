/*
 * Tests FindPath on small hand-made universes, in which entry s - 1 of the warp table lists the
 * warps of sector s and 0 is no warp. A test builds its graph, searches, then follows the level
 * column or looks at the captured screen output and the sysop log. Together they pin down tie
 * breaking, the 49-warp limit, the failure message and the progress dots.
 */
#include "DH2SUB/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "store/text_file.h"
#include "testing/universe.h"

namespace dh {
namespace {

using testing::Universe;
using testing::UniverseShape;
using Warps = std::vector<std::array<int, 6>>;

UniverseShape Graph(Warps warps) {
  UniverseShape shape;
  shape.warps = std::move(warps);
  return shape;
}

// A one-way chain 1 -> 2 -> ... -> n.
Warps Chain(int n) {
  Warps w(n);
  for (int s = 1; s < n; ++s) w[s - 1] = {s + 1, 0, 0, 0, 0, 0};
  return w;
}

// The path as FindPath leaves it: from, then each next sector.
std::vector<int> Walk(const Game& game, int from) {
  std::vector<int> out;
  // The start itself is not in the list, so its size is the number of warps; a failed search gives
  // an empty list.
  for (int x = game.path.level[from]; x != 0; x = game.path.level[x]) out.push_back(x);
  return out;
}

int Dots(const Universe& u) {
  return static_cast<int>(std::count_if(u.kit.pieces.begin(), u.kit.pieces.end(),
                                        [](const auto& p) { return p.text == "." && !p.ends_line; }));
}

std::vector<std::string> SysopLog() {
  // A missing log file counts as an empty log.
  return FileExists(kSysopLogName) ? ReadTextLines(kSysopLogName) : std::vector<std::string>{};
}

TEST(FindPath, FollowsWarpsAndSizesTheTableToTheUniverse) {
  Universe u(Graph({{3, 0, 0, 0, 0, 0}, {}, {2, 0, 0, 0, 0, 0}}));
  FindPath(u.game, 1, 3, 1);
  EXPECT_EQ(u.game.path.level[1], 3);
  EXPECT_EQ(u.game.path.level[3], 0);
  EXPECT_EQ(u.game.path.level.size(), 4u);
  EXPECT_EQ(u.game.path.came_from.size(), 4u);
  // A second search in the same Game must not be misled by what the first left in the table.
  FindPath(u.game, 1, 2, 1);
  EXPECT_EQ(Walk(u.game, 1), (std::vector<int>{3, 2}));
}

TEST(FindPath, TieGoesThroughTheLowerSectorOfTheLastLevel) {
  // 1 lists 4 before 2, but sector 2 is examined first in the next pass.
  Universe u(Graph({{4, 2, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0}, {}, {5, 0, 0, 0, 0, 0}, {}}));
  // Sectors 2 and 4 both have level 2, and the search ends as soon as 2 leads to 5, before 4 is
  // expanded.
  FindPath(u.game, 1, 5, 1);
  EXPECT_EQ(Walk(u.game, 1), (std::vector<int>{2, 5}));
}

TEST(FindPath, FirstSectorToReachAnotherStaysItsPredecessor) {
  // 6 is reached at level 3 from 2 (via 3) and from 4 (via 5); 7 follows 6.
  Universe u(Graph({{2, 4, 0, 0, 0, 0},
                    {3, 0, 0, 0, 0, 0},
                    {6, 0, 0, 0, 0, 0},
                    {5, 0, 0, 0, 0, 0},
                    {6, 0, 0, 0, 0, 0},
                    {7, 0, 0, 0, 0, 0},
                    {}}));
  // In pass 3 sector 3 gives 6 its level; sector 5, later in that pass, finds it set and leaves
  // came_from[6] = 3.
  FindPath(u.game, 1, 7, 1);
  EXPECT_EQ(Walk(u.game, 1), (std::vector<int>{2, 3, 6, 7}));
}

TEST(FindPath, SameSectorIsAnEmptyPathWithoutMessage) {
  Universe u;
  FindPath(u.game, 7, 7, 0);
  EXPECT_EQ(u.game.path.level[7], 0);
  EXPECT_EQ(u.game.path.came_from[0], 7);
  EXPECT_TRUE(u.kit.pieces.empty());
  EXPECT_TRUE(SysopLog().empty());
}

TEST(FindPath, FindsFortyNineWarpsButNotFifty) {
  Universe u(Graph(Chain(51)));
  // Pass 49 expands sector 49, whose warp leads to 50; reaching 51 would take a pass 50.
  FindPath(u.game, 1, 50, 1);
  EXPECT_EQ(Walk(u.game, 1).size(), 49u);
  EXPECT_TRUE(SysopLog().empty());

  FindPath(u.game, 1, 51, 1);
  EXPECT_EQ(u.game.path.level[1], 0);
  EXPECT_EQ(SysopLog(), std::vector<std::string>{"*** Error - Sector path not found - from sector 1 to sector 51"});
}

TEST(FindPath, OneWayWarpTheWrongWayFailsOnScreenAndInTheLog) {
  // 3 leads to 1, but nothing leads to 3.
  Universe u(Graph({{2, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}));
  FindPath(u.game, 1, 3, 1);
  EXPECT_EQ(u.game.path.level[1], 0);
  const std::string text = "*** Error - Sector path not found - from sector 1 to sector 3";
  EXPECT_EQ(u.kit.Lines(), (std::vector<std::string>{"", text}));
  EXPECT_EQ(SysopLog(), std::vector<std::string>{text});
  FindPath(u.game, 3, 2, 1);
  EXPECT_EQ(Walk(u.game, 3), (std::vector<int>{1, 2}));
}

TEST(FindPath, MessageNumbersCarryTheirBlankAndTheLogCanBeOff) {
  // No sector has a warp, so a search between two different sectors fails.
  Universe u(Graph(Warps(400)));
  FindPath(u.game, 12, 400, 1);
  EXPECT_EQ(SysopLog(), std::vector<std::string>{"*** Error - Sector path not found - from sector 12 to sector 400"});

  // The setting silences the log but not the screen: the log stays at one line while the second
  // message is still shown.
  u.game.Data().UpdateSettings([](GameSettings& s) { s.set_sysop_messages_off(1); });
  FindPath(u.game, 12, 399, 1);
  EXPECT_EQ(SysopLog().size(), 1u);
  EXPECT_EQ(u.kit.Lines().back(), "*** Error - Sector path not found - from sector 12 to sector 399");
}

TEST(FindPath, DotEveryFifteenthExaminationOfAnExpandedSector) {
  // In a chain of 30, pass L expands sector L as examination 31 L - 30: a
  // multiple of 15 only for L = 15. The last pass ends at the destination.
  Universe u(Graph(Chain(30)));
  FindPath(u.game, 1, 30, 0);
  // 31 x 15 - 30 = 435 = 29 x 15. The other multiples of 15 fall on skipped sectors, for which
  // after_sector is not called.
  EXPECT_EQ(Dots(u), 1);
  EXPECT_EQ(u.kit.pieces.front().color, 7);
  u.kit.pieces.clear();
  FindPath(u.game, 1, 30, 1);
  EXPECT_EQ(Dots(u), 0);
}

TEST(FindPath, WarpsAndSectorsBeyondTheUniverseAreNeverReached) {
  Universe u(Graph({{2, 9, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}));
  FindPath(u.game, 1, 9, 1);
  EXPECT_EQ(u.game.path.level[1], 0);
  // Sector 0 as a start is refused before the table is marked.
  FindPath(u.game, 0, 2, 1);
  EXPECT_EQ(SysopLog().back(), "*** Error - Sector path not found - from sector 0 to sector 2");
}

}  // namespace
}  // namespace dh
