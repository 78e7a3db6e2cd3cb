// The player/sector report: its ranking (the record-by-record figures,
// without shields), its columns, and the printed copy.
#include <fstream>
#include <sstream>

#include "DHEDIT/editor_fixture.h"
#include "store/text_file.h"
#include "testing/reference_ranking.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Runs the report and its ranking on a small fixture game and compares the stored figures, the
// screen lines and the bytes of the print file with exact expectations. Report clears the screen,
// types the answer to the print question, and checks that the typed input was used up and that
// EchoToPrinter is back at 0. The ranking tests skip that dialogue and call RankForReport
// directly, which both returns the ranked list and stores rank_value and rank_next in the player
// records.
class ReportTest : public EditorTest {
 protected:
  // The report, answering the print question.
  void Report(const std::string& print) {
    ClearScreen();
    Type({print});
    EXPECT_EQ(PlayerReport(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
    EXPECT_EQ(ed.EchoToPrinter, 0);
  }
};

TEST_F(ReportTest, TheRankingGivesTheRecordByRecordFiguresWithoutShields) {
  // A spread of players: equal values, a dead one, free slots between.
  const struct {
    int p;
    const char* name;
    int fighters, holds, ore, credits, killed_by;
  } players[] = {
      {4, "Carol", 10, 20, 5, 1000, 0}, {5, "Dave", 0, 0, 0, 0, -1},      {6, "Erin", 10, 20, 5, 1000, 0},
      {7, "Frank", 300, 50, 0, 75000, 0}, {9, "Gina", 0, 1, 0, 999, kAlice}, {11, "Hal", 0, 0, 0, 12, 0},
  };
  for (const auto& p : players) {
    u.AddPlayer(p.p, p.name, 10 + p.p);
    // Half a credit makes the stored values fractional, so a ranking that rounded them would fail.
    // The one unit of equipment gives even the poorest living player a known 35.
    Data().UpdatePlayer(p.p, [&](PlayerRecord& r) {
      r.set_fighters(p.fighters);
      r.set_holds(p.holds);
      r.set_ore(p.ore);
      r.set_organics(p.ore);
      r.set_equipment(1);
      r.set_credits(static_cast<float>(p.credits) + 0.5f);
      r.set_killed_by(p.killed_by);
    });
  }
  Guard(30, 25, 5);  // the dead player's fighters still count
  // Carol and Erin have equal ships and credits. These 7 fighters are worth 700 and lift Carol
  // above Erin, with Alice and Bob between them.
  Guard(31, 7, 4);
  Guard(32, 9, -1);
  Data().UpdatePlayer(8, [](PlayerRecord& r) { r.set_rank_next(77); });  // a free slot keeps its link
  const std::vector<RankedPlayer> ranked = RankForReport(ed);
  std::vector<PlayerRecord> ours;
  // The records are copied now because the reference ranking is run on the same game next.
  // Compared later, both sides would otherwise come from the same stored figures. Player p sits at
  // index p - 2, as player records start at 2.
  for (int p = 2; p <= Data().map().last_player_record; ++p) ours.push_back(Player(p));

  ReferenceRankPlayers(game);
  for (int p = 2; p <= Data().map().last_player_record; ++p) {
    EXPECT_EQ(ours[p - 2].rank_value(), Player(p).rank_value()) << p;
    EXPECT_EQ(ours[p - 2].rank_next(), Player(p).rank_next()) << p;
  }
  std::vector<int> order;
  for (const RankedPlayer& r : ranked) order.push_back(r.record);
  EXPECT_THAT(order, ElementsAre(7, 4, kAlice, kBob, 6, 5, 11, 9));
  // A dead player keeps only the fighters left in sectors: 25 x 100 = 2500, without Dave's half
  // credit or his equipment. Gina is dead too and has none, so her 999.5 credits count for 0.
  EXPECT_EQ(Player(5).rank_value(), 2500);
  EXPECT_EQ(Player(9).rank_value(), 0);
  EXPECT_EQ(Player(8).rank_next(), 77);

  // Shields add nothing here, unlike the game's own ranking.
  Data().UpdatePlayer(11, [](PlayerRecord& r) { r.set_shields(1000); });
  RankForReport(ed);
  // 12.5 credits plus one equipment at 35 make 47.5, with nothing for the 1000 shields.
  EXPECT_EQ(Player(11).rank_value(), 12.5f + 35);
}

TEST_F(ReportTest, AnOwnerThatIsNoPlayerCountsForNobody) {
  // The first number past the player records, and below it record 1, which is no player either.
  Guard(40, 50, Data().map().last_player_record + 1);
  Guard(41, 50, 1);
  // The whole record is kept, so that any write to it during the ranking shows up, whatever field
  // it hits.
  const RawRecord first_sector = Data().Read(Data().map().Sector(1));
  const std::vector<RankedPlayer> ranked = RankForReport(ed);
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].player.rank_value(), Player(kAlice).rank_value());
  EXPECT_EQ(Data().Read(Data().map().Sector(1)).bytes, first_sector.bytes);
}

TEST_F(ReportTest, TheReportsColumns) {
  // This name has 31 characters and is cut to its last 20, starting with a space. The next has 21
  // and is shown whole, one column too wide.
  u.AddPlayer(4, "A Very Long Name Of Twenty-Five", 20);
  u.AddPlayer(5, "Exactly twenty-one ch", 21);
  Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) {
    r.set_last_day_on(game.Today - 3);
    r.set_turns_left(17);
    r.set_fighters(40);
    r.set_holds(30);
    r.set_ore(1);
    r.set_organics(2);
    r.set_equipment(3);
    r.set_credits(123456.5f);
  });
  // Bob is dead, so his only worth is the 12 fighters placed in sector 1, 12 x 100 = 1200, which
  // puts him last.
  Data().UpdatePlayer(kBob, [&](PlayerRecord& r) {
    r.set_killed_by(kAlice);
    r.set_sector(0);
    r.set_credits(0);
    r.set_fighters(0);
    r.set_holds(0);
  });
  Guard(1, 12, kBob);
  Data().UpdatePort(1, [](PortRecord& r) { r.set_port_class(3); });
  Guard(44, 3000, -1);
  Guard(45, 5, 0);
  Guard(46, 6, 999);
  Report("n");
  EXPECT_THAT(LinesAfter("Ranking players...", 3),
              ElementsAre("", "", "Player/Sector report: 12-22-2026 10:00:00"));
  EXPECT_THAT(LinesAfter("Player/Sector report: 12-22-2026 10:00:00", 8),
              ElementsAre("",
                          " #  Name                 Day  KB Trn  Loc  Crdts  Ftrs  CH Ore Org Eqp",
                          "=== ==================== ===  == ===  ===  =====  ====  == === === ===",
                          "  2 Alice                  3      17    5  123456.5  40  30  1   2   3 ",
                          "  4  Name Of Twenty-Five   0      30   20    200    20  20   0   0   0 ",
                          "  5 Exactly twenty-one ch  0      30   21    200    20  20   0   0   0 ",
                          "  3 Bob                    0   2  30    0      0     0   0   0   0   0 ",
                          "Number of players: 4"));
  // One line more is asked for than is expected, so anything shown after sector 46 would break the
  // match. Sectors without a port leave the class column blank.
  EXPECT_THAT(LinesAfter(" Sr  Cl  Ftrs Who", 6),
              ElementsAre(" === ==  ==== ===", "  1  3     12   3 (Bob)", " 44      3000  -1 (Cabal)",
                          " 45         5   0 (nobody)", " 46         6  999 <unknown #999>"));
}

TEST_F(ReportTest, NoPlayers) {
  // An empty name makes the slot a free one, so neither player is ranked.
  Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_name(""); });
  Data().UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_name(""); });
  Report("");
  EXPECT_THAT(LinesAfter("Player/Sector report: 12-22-2026 10:00:00", 5),
              ElementsAre("", "No players.", "", " Sr  Cl  Ftrs Who", " === ==  ==== ==="));
}

TEST_F(ReportTest, APrintedReportHoldsExactlyWhatTheReportShows) {
  Guard(44, 3000, -1);
  Report("n");
  EXPECT_FALSE(FileExists(kPrintFileName));
  // Text already in the file must survive, since a printed report is added at its end.
  AppendText(kPrintFileName, "earlier\r\n");
  Report("Yes");
  const auto lines = Lines();
  // The comparison starts at the report's first line, because the print question stands before it
  // on the screen and must not reach the file.
  auto first = std::find(lines.begin(), lines.end(), "Ranking players...");
  ASSERT_NE(first, lines.end());
  std::string shown = "earlier\r\n";
  for (auto it = first; it != lines.end(); ++it) shown += *it + "\r\n";
  EXPECT_EQ(FileBytes(kPrintFileName), shown);
  EXPECT_THAT(shown, ::testing::HasSubstr(" 44      3000  -1 (Cabal)\r\n"));
  EXPECT_THAT(shown, Not(::testing::HasSubstr("print")));
}

}  // namespace
}  // namespace dh::testing
