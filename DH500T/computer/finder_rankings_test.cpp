// The sector finder and the ranking table.
#include "DH500T/computer/computer.h"

#include "DH2SUB/scoreboard.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/computer/computer_fixture.h"
#include "door/script_kit.h"
#include "store/text_file.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Eight sectors: 1 and 2, 1 and 4, 2 and 5, 4 and 5, 5 and 6 joined both
// ways; a one-way warp from 3 to 6, so nothing leads into 3; 7 and 8 apart.
UniverseShape Web() {
  UniverseShape shape;
  // Entry 0 holds the warps out of sector 1, entry 1 those out of sector 2, and so on. Sector 3
  // has a way out to 6, yet no entry names 3; 7 and 8 name only each other.
  shape.warps = {{2, 4}, {1, 5}, {6}, {1, 5}, {2, 4, 6}, {5}, {8}, {7}};
  return shape;
}

class SectorFinderTest : public ComputerTest {
 protected:
  SectorFinderTest() : ComputerTest(Web()) {}
  // The caller stands in sector 1, where each search below starts.
  void SetUp() override { EnterAs(1); }
  void Find(std::initializer_list<std::string> answers) { Run(SectorFinder, answers); }
};

// From 1 to 6 both 1-2-5-6 and 1-4-5-6 take three warps. The expected text therefore also fixes
// which of two equal paths is chosen, the one through 2.
TEST_F(SectorFinderTest, ShowsTheShortestChainOfWarps) {
  Find({"6"});
  EXPECT_THAT(Lines(), ElementsAre("What sector do you want to get to? 6", "", "Computing shortest path.",
                                   "The shortest path from sector 1 to sector 6 is:", " 1 - 2 - 5 - 6"));
  // A neighbour: the start and the destination only.
  Find({"4"});
  EXPECT_EQ(Lines().back(), " 1 - 4");
  // Asking for a path costs no turn: the count is still 30 after two searches.
  EXPECT_EQ(Alice().turns_left(), 30);
}

TEST_F(SectorFinderTest, TheCurrentSectorIsNoJourney) {
  Find({"1"});
  // No "Computing" line follows, because the finder returns before it calls FindPath.
  EXPECT_THAT(Lines(), ElementsAre("What sector do you want to get to? 1", "You are in that sector."));
}

// Sector 3 warps to 6, but a search from 1 can't use that link to enter 3. The error text comes
// from the path search, and the finder adds its own line when it sees 0 at the start.
TEST_F(SectorFinderTest, AOneWayWarpIsNotFollowedBackwards) {
  Find({"3"});
  EXPECT_THAT(Lines(), ElementsAre("What sector do you want to get to? 3", "", "Computing shortest path..",
                                   "*** Error - Sector path not found - from sector 1 to sector 3",
                                   "There was an error in computation between sectors."));
  // The failure is logged for the sysop too.
  EXPECT_THAT(ReadTextLines(kSysopLogName),
              Contains(HasSubstr("*** Error - Sector path not found - from sector 1 to sector 3")));
}

TEST_F(SectorFinderTest, AsksAgainOutsideTheUniverseAndLeavesOnEnterOrALongAnswer) {
  Find({"0", "9", ""});
  EXPECT_THAT(Lines(), ElementsAre("What sector do you want to get to? 0", "Valid sector numbers are from 1 to 8.",
                                   "What sector do you want to get to? 9", "Valid sector numbers are from 1 to 8.",
                                   "What sector do you want to get to? "));
  Find({"00006"});
  // Five characters end the question at once, although their value, 6, would be a sector of this
  // web. Nothing is shown after the answer.
  EXPECT_THAT(Lines(), ElementsAre("What sector do you want to get to? 00006"));
}

class RankingTableTest : public ComputerTest {
 protected:
  // Bob and Carl differ by 900 in credits, and so by 900 in worth: 13000 against 12100. Alice's
  // 12200 falls between them, so the order of worth, 3, 2, 4, is not the order of the records.
  void SetUp() override {
    EnterAs(5);
    u.AddPlayer(3, "Bob Jones", 5);
    u.AddPlayer(4, "Carl Cole", 6);
    SetPlayer(3, [](PlayerRecord& r) {
      r.set_credits(1000);
      r.set_on_team(1);
      // The team number gives the Team column something to show; for the players without a team it
      // stays blank.
      r.set_team(12);
    });
    SetPlayer(4, [](PlayerRecord& r) { r.set_credits(100); });
  }
};

TEST_F(RankingTableTest, ListsEveryPlayerInOrderOfWorth) {
  RankingTable(game);
  EXPECT_THAT(Lines(), ElementsAre("", "Ranking players.....", "", "Player Rankings: (12-22-2026) [10:00:00]",
                                   "Rank     Value      Team  Player", "==== ============= ====== ======",
                                   "   1         13000   12   Bob Jones", "   2         12200        Alice Smith",
                                   "   3         12100        Carl Cole"));
  ExpectLooks({
      {"Player Rankings:", kGreen}, {"Rank     Value", kMagenta}, {"==== ====", kWhite}, {"Carl Cole", kGreen},
  });
  // The ranking is stored as it was shown.
  EXPECT_EQ(data.ReadPlayer(3).rank_next(), kAlice);
  // The stored chain runs from Bob to Alice to Carl, each record naming the next.
  EXPECT_EQ(Alice().rank_next(), 4);
  // The last player's link is -1. It is below 2, the first player record, and so ends the loop in
  // RankingTable.
  EXPECT_EQ(data.ReadPlayer(4).rank_next(), -1);
}

// Bob was first with 13000; destroyed, he is worth 0 and comes last, but keeps his row and his
// team.
TEST_F(RankingTableTest, ADestroyedShipRanksLastAndAnEmptySlotNotAtAll) {
  KillPlayer(game, 1, 3, kCabal);
  RankingTable(game);
  const auto lines = Lines();
  // Six lines precede the rows: two blank ones, the progress line, the title and the two column
  // headings.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 6, lines.end()),
              ElementsAre("   1         12200        Alice Smith", "   2         12100        Carl Cole",
                          "   3             0   12   Bob Jones"));
}

// A screen at which another node acts when the first progress dot is sent.
class ActAtFirstDot : public ScriptKit {
 public:
  ActAtFirstDot(RetryState& r, Clock& clock, std::function<void()> act) : ScriptKit(r, clock), act_(std::move(act)) {}
  void KitSendText() override {
    // exchange empties act_ before the action runs, so it happens once, however many dots follow.
    // The action is complete before the dot itself is passed on, which puts the other node's
    // writes in the middle of this node's ranking.
    if (act_ && block.KitOutput == ".") std::exchange(act_, nullptr)();
    ScriptKit::KitSendText();
  }

 private:
  std::function<void()> act_;
};

// Another node makes Carl the richest and stores its ranking while Alice's
// dots are drawn: her table is the ranking she made, every player in it.
TEST_F(RankingTableTest, ShowsTheRankingItMadeWhileAnotherNodeStoresOne) {
  ActAtFirstDot kit(u.retry, u.clock, [] {
    Node other;
    other.game.RankingQuiet = true;
    // If the table read the file again, this would show Carl first. He stays third with 12100,
    // because the rows are drawn from the records that RankPlayers handed over.
    other.game.Data().UpdatePlayer(4, [](PlayerRecord& r) { r.set_credits(1000000); });
    RankPlayers(other.game);
  });
  Terminal term(kit);
  Game alice(term, u.clock, u.random);
  // This Game is separate from the fixture's, so it must open the data file for itself before the
  // ranking can read it.
  OpenDataFile(alice);
  RankingTable(alice);
  const std::vector<std::string> lines = kit.Lines();
  EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
              ElementsAre("   1         13000   12   Bob Jones", "   2         12200        Alice Smith",
                          "   3         12100        Carl Cole"));
}

}  // namespace
}  // namespace dh::testing
