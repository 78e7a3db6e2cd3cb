/*
 * Checks the ranking of players and teams and the scoreboard file made from it. The tests set up
 * players, teams and guarded sectors in a Universe, rank them, and read back the stored rank_value
 * and rank_next fields or the text of the file. Two of them use a plainer procedure as a yardstick
 * on seeded random data, one for the player ranking and one for the order of tied teams. The last
 * two bring in a second process or thread, to see that a scoreboard is replaced whole and that a
 * newer one is left in place.
 */
#include "DH2SUB/scoreboard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "store/text_file.h"
#include "testing/kernel_locks.h"
#include "testing/reference_ranking.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

// Reads in binary so that the CR LF line ends can be compared. A file that cannot be opened gives
// an empty string, just as an empty one does.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

UniverseShape WithPlayers(int n) {
  UniverseShape shape;
  shape.max_players = n;
  return shape;
}

class ScoreboardTest : public ::testing::Test {
 protected:
  Universe u;
  Game& game = u.game;
  PlayerRecord Player(int p) { return game.Data().ReadPlayer(p); }
  template <class F>
  void Change(int p, F&& f) {
    game.Data().UpdatePlayer(p, f);
  }
  void Guard(int s, int fighters, int owner) {
    game.Data().UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }
  void SetTeams(int n) { u.AddTeams(n); }
  // Changes the player's record only, so a player can also be put on a team that has no team
  // record.
  void Join(int p, int team) {
    Change(p, [&](PlayerRecord& r) {
      r.set_on_team(1);
      r.set_team(team);
    });
  }
  // The ranking list from head, by rank_next.
  std::vector<int> List(int head) {
    std::vector<int> order;
    // A rank_next of -1 ends the list. The limit of 50 makes a chain that runs in a circle fail
    // the comparison instead of hanging the test.
    for (int c = head; c != -1 && order.size() < 50; c = Player(c).rank_next()) order.push_back(c);
    return order;
  }
};

TEST_F(ScoreboardTest, ValuesOfLivingDeadAndEmptySlots) {
  u.AddPlayer(3, "Carl", 2);  // the new-player defaults
  u.AddPlayer(4, "Dora", 2);
  Change(4, [](PlayerRecord& r) {
    r.set_ore(1);
    r.set_organics(2);
    r.set_equipment(3);
    r.set_shields(4);
    r.set_credits(0.5f);
  });
  u.AddPlayer(5, "Emil", 2);
  // A dead player's ship is worth 0, but his sector fighters still count: 6 and 1 at 100 each make
  // the 700 expected below. Sector 9 adds nothing because its owner is no player record, and
  // sector 10 because it has no fighters.
  Change(5, [](PlayerRecord& r) { r.set_killed_by(-1); });
  Guard(7, 6, 5);
  Guard(8, 1, 5);
  Guard(9, 50, -1);
  Guard(10, 0, 3);
  Change(6, [](PlayerRecord& r) { r.set_rank_next(77); });  // an empty slot

  const int head = RankPlayers(game);

  EXPECT_EQ(Player(3).rank_value(), 12200);
  // The defaults for fighters and holds make 12000. One ore adds 10, two organics 40, three
  // equipment 105 and four shields 400, and the credits of 0.5 replace the default 200, so Dora's
  // 12555.5 beats Carl's 12200.
  EXPECT_EQ(Player(4).rank_value(), 2000 + 10000 + 10 + 40 + 105 + 400 + 0.5f);
  EXPECT_EQ(Player(5).rank_value(), 700);
  EXPECT_EQ(Player(6).rank_value(), -1);
  // An empty slot gets the value -1 but is not in the list, so its old rank_next has to survive.
  EXPECT_EQ(Player(6).rank_next(), 77);
  EXPECT_EQ(head, 4);
  EXPECT_THAT(List(head), ElementsAre(4, 3, 5));
}

TEST_F(ScoreboardTest, NoPlayersMeansNoHead) { EXPECT_EQ(RankPlayers(game), 0); }

TEST_F(ScoreboardTest, SectorFightersOfAnOwnerBeyondThePlayersCountForNobody) {
  u.AddPlayer(3, "Carl", 2);
  // The player records end at 11 here, so owner 40 has no entry in the ranking's value table and
  // must be skipped before it is used as an index.
  Guard(7, 5, 40);
  EXPECT_EQ(RankPlayers(game), 3);
  EXPECT_EQ(Player(3).rank_value(), 12200);
}

// A universe of many equal and distinct values, dead players, empty slots
// and guarded sectors, the same for every seed.
void Populate(Universe& u, unsigned seed) {
  std::mt19937 rng(seed);
  // The standard fixes the numbers mt19937 gives but not those of its distributions, so taking a
  // remainder keeps a seed's universe the same with every library.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  DataFile& data = u.game.Data();
  for (int p = 2; p <= data.map().last_player_record; ++p) {
    const int kind = pick(6);
    data.UpdatePlayer(p, [&](PlayerRecord& r) {
      // Stale rank fields, set before the return for empty slots: the ranking must replace them on
      // listed players, yet keep rank_next on an empty slot.
      r.set_rank_next(pick(60) - 1);
      r.set_rank_value(static_cast<float>(pick(1000)));
      if (kind == 0) return;  // an empty slot
      r.set_name("P" + std::to_string(p));
      r.set_fighters(pick(3) * 10);
      r.set_holds(pick(2) * 5);
      r.set_credits(kind == 1 ? 0.25f * static_cast<float>(pick(4)) : static_cast<float>(pick(3) * 100));
      if (kind == 2) r.set_killed_by(-1);
    });
  }
  for (int s = 1; s <= data.map().sectors(); ++s) {
    // About one sector in three belongs to a player record, which may be an empty slot or a dead
    // player. The others get owner 0 or -1, which count for nobody.
    const int owner = pick(3) == 0 ? 2 + pick(data.map().players()) : -pick(2);
    data.UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(pick(3));
      r.set_fighter_owner(owner);
    });
  }
}

TEST(Ranking, GivesTheOrderAndFieldsOfTheRecordByRecordProcedure) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::vector<RawRecord> expected, actual;
    int expected_head = 0, actual_head = 0;
    {
      Universe u(WithPlayers(45));
      Populate(u, seed);
      expected_head = ReferenceRankPlayers(u.game);
      for (int p = 2; p <= u.game.Data().map().last_player_record; ++p) expected.push_back(u.game.Data().Read(p));
    }
    {
      Universe u(WithPlayers(45));
      Populate(u, seed);
      actual_head = RankPlayers(u.game);
      for (int p = 2; p <= u.game.Data().map().last_player_record; ++p) actual.push_back(u.game.Data().Read(p));
    }
    EXPECT_EQ(actual_head, expected_head) << "seed " << seed;
    // Whole raw records are compared, so a change to a field that the ranking has no business with
    // fails as well.
    EXPECT_TRUE(actual == expected) << "seed " << seed;
  }
}

TEST_F(ScoreboardTest, EqualValuesAreListedInRecordOrder) {
  // The players are added out of order, so the expected 2, 4, 7, 9 can come only from their record
  // numbers.
  for (int p : {9, 4, 7, 2}) u.AddPlayer(p, "Same", 3);
  u.AddPlayer(5, "Rich", 3);
  Change(5, [](PlayerRecord& r) { r.set_credits(1000); });
  EXPECT_THAT(List(RankPlayers(game)), ElementsAre(5, 2, 4, 7, 9));
  EXPECT_EQ(Player(9).rank_next(), -1);
}

TEST_F(ScoreboardTest, ProgressDotsUntilTheScoreboardHasBeenWritten) {
  Universe big(WithPlayers(40));  // 40 player and 90 sector records: a dot a 20th
  RankPlayers(big.game);
  // Each pass is divided by 20 on its own and rounded down: 40 / 20 + 90 / 20 + 40 / 20 is 2 + 4 +
  // 2 = 8 dots.
  EXPECT_EQ(big.kit.Text(), "........");
  EXPECT_EQ(big.kit.pieces[0].color, 7);

  big.kit.pieces.clear();
  // Sets RankingQuiet even though the empty path means no file, and nothing resets it, so the
  // RankPlayers call after it shows no dots.
  WriteScoreboard(big.game, "");
  RankPlayers(big.game);
  EXPECT_EQ(big.kit.Text(), "");
}

TEST_F(ScoreboardTest, TeamsAreSortedByTheExchangeProcedure) {
  SetTeams(4);
  int p = 2;
  for (const auto& [team, credits] : std::vector<std::pair<int, float>>{{1, 500}, {2, 600}, {2, 300}, {3, 500}}) {
    u.AddPlayer(p, "T", 3);
    Change(p, [&](PlayerRecord& r) {
      r.set_fighters(0);
      r.set_holds(0);
      r.set_credits(credits);
    });
    Join(p++, team);
  }
  u.AddPlayer(p, "Loner", 3);
  RankPlayers(game);

  const std::vector<TeamRank> teams = RankTeams(game);

  ASSERT_EQ(teams.size(), 4u);
  const std::vector<std::pair<int, double>> got = {{teams[0].team, teams[0].value}, {teams[1].team, teams[1].value},
                                                   {teams[2].team, teams[2].value}, {teams[3].team, teams[3].value}};
  // Teams 1 and 3 tie at 500, and the exchanges reverse them. The first pass swaps team 4, worth
  // 0, to the front and team 1 to the end, so team 3 is moved up ahead of team 1.
  EXPECT_THAT(got, ElementsAre(std::pair{2, 900.0}, std::pair{3, 500.0}, std::pair{1, 500.0}, std::pair{4, 0.0}));
}

// The exchange procedure itself, the yardstick of SortTeams.
std::vector<TeamRank> Exchanged(std::vector<TeamRank> table) {
  // Here i and j are places in the table, not entries: after a swap the inner loop goes on with
  // the entry now at i. As j starts from the front each time, a smaller value found there moves
  // back, and the order ends up descending.
  for (auto& i : table) {
    for (auto& j : table) {
      if (j.value < i.value) std::swap(i, j);
    }
  }
  return table;
}

std::vector<std::pair<int, double>> Order(const std::vector<TeamRank>& table) {
  std::vector<std::pair<int, double>> order;
  for (const TeamRank& t : table) order.emplace_back(t.team, t.value);
  return order;
}

// Tables of every size up to a board's most teams, mostly of a few values so
// that runs of ties meet every way, now and then of many.
TEST(SortTeams, LeavesEveryTableAsTheExchangeProcedureDoes) {
  std::mt19937 rng(22);
  for (int trial = 0; trial < 3000; ++trial) {
    // Trials 0, 500 and so on to 2500 use 2000 teams, the rest 0 to 69, so tables too short to
    // need sorting can come up too.
    const unsigned n = trial % 500 == 0 ? 2000 : rng() % 70;
    const unsigned values = trial % 7 == 0 ? 1000 : 1 + rng() % 6;
    std::vector<TeamRank> table;
    for (unsigned t = 1; t <= n; ++t) table.push_back({static_cast<int>(t), 12200.5 * (rng() % values)});
    std::vector<TeamRank> sorted = table;
    SortTeams(sorted);
    ASSERT_EQ(Order(sorted), Order(Exchanged(table))) << "trial " << trial << ", " << n << " teams";
  }
}

TEST_F(ScoreboardTest, ScoreboardOfASmallUniverseWithTeams) {
  SetTeams(3);
  u.AddPlayer(3, "Carl", 2);
  Join(3, 1);
  u.AddPlayer(5, "Emil Long", 2);
  Change(5, [](PlayerRecord& r) {
    r.set_credits(1500.5f);
    // The name is cut to its first four characters, so the scoreboard shows Emil.
    r.set_name_length(4);
  });
  Join(5, 1);
  u.AddPlayer(7, "Gwen", 2);
  Change(7, [](PlayerRecord& r) { r.set_killed_by(3); });
  Guard(9, 4, 7);
  u.AddPlayer(8, "Hal", 2);
  Join(8, 2);
  u.clock.Advance(3723);  // 11:02:03

  WriteScoreboard(game, "SCORE.TXT");

  // Carl and Hal tie at 12200 and stand in record order. Gwen is dead, so only her 4 sector
  // fighters count. Team 1 is worth 13500.5 + 12200 = 25700.5, and team 3, without members, is
  // left out because only teams worth more than 0 are listed.
  EXPECT_EQ(FileText("SCORE.TXT"),
            "\r\n"
            "  D R I F T H A U L   I I - 500T   S C O R E B O A R D  \r\n"
            "\r\n"
            "Last updated at: 12-22-2026 11:02:03\r\n"
            "\r\n"
            "Player Rankings\r\n"
            "Rank     Value      Team   Player\r\n"
            "==== ============= ====== ================\r\n"
            "   1       13500.5    1   Emil\r\n"
            "   2         12200    1   Carl\r\n"
            "   3         12200    2   Hal\r\n"
            "   4           400        Gwen\r\n"
            "\r\n"
            "Team Rankings\r\n"
            "Rank     Value      Team\r\n"
            "==== ============= ======\r\n"
            "   1       25700.5   1\r\n"
            "   2         12200   2\r\n");
  EXPECT_TRUE(game.RankingQuiet);
  EXPECT_EQ(u.kit.Text(), "");
}

TEST_F(ScoreboardTest, AtMostTenPlayersAndNoTeamsWithoutTeamRecords) {
  for (int p = 2; p <= 11; ++p) u.AddPlayer(p, "P" + std::to_string(p), 2);
  Change(11, [](PlayerRecord& r) { r.set_credits(100000); });
  Change(2, [](PlayerRecord& r) { r.set_credits(0); });
  Join(4, 1);  // a team number without a team record

  WriteScoreboard(game, "SCORE.TXT");

  const std::vector<std::string> lines = ReadTextLines("SCORE.TXT");
  // Five lines of title and three of headings come first, then ten players at indexes 8 to 17 and
  // four lines of team headings.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[8], "   1        112000        P11");
  EXPECT_EQ(lines[10], "   3         12200    1   P4");
  EXPECT_EQ(lines[17], "  10         12000        P2");
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 18, lines.end()),
              ElementsAre("", "Team Rankings", "Rank     Value      Team", "==== ============= ======"));
}

TEST_F(ScoreboardTest, AnEmptyScoreboardPathRanksWithoutAFile) {
  u.AddPlayer(3, "Carl", 2);
  WriteScoreboard(game, "");
  EXPECT_EQ(Player(3).rank_value(), 12200);
  EXPECT_EQ(Player(3).rank_next(), -1);
}

TEST_F(ScoreboardTest, AFileThatCannotBeCreatedIsARunTimeError) {
  u.AddPlayer(3, "Carl", 2);
  EXPECT_THROW(WriteScoreboard(game, "no-such-dir/SCORE.TXT"), RunTimeError);
}

// One node replaces the scoreboard over and over, its first player's
// worth changing the length of a line each time, while another reads it:
// every read finds a whole scoreboard, never part of one or an empty file.
TEST_F(ScoreboardTest, AScoreboardBeingReplacedIsNeverSeenHalfWritten) {
  constexpr int kWrites = 60;
  for (int p = 2; p <= 11; ++p) u.AddPlayer(p, "P" + std::to_string(p), 2);
  // Written before the fork, so the reader finds a file from its first read on. Later versions
  // have the same number of lines, since only the worth of player 2 changes.
  WriteScoreboard(game, "SCORE.TXT");
  const std::size_t lines = ReadTextLines("SCORE.TXT").size();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child leaves through _exit on both paths, so it neither goes on with the test program
    // nor runs the destructors of the fixture it shares with the parent. Status 3 reports an
    // exception.
    try {
      Node n;
      for (int i = 0; i < kWrites; ++i) {
        n.game.Data().UpdatePlayer(2, [&](PlayerRecord& r) { r.set_credits(i % 2 == 0 ? 1e7f : 1); });
        WriteScoreboard(n.game, "SCORE.TXT");
      }
      ::_exit(0);
    } catch (...) {
      ::_exit(3);
    }
  }
  int reads = 0, status = 0;
  std::string first_torn;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    const std::string text = FileText("SCORE.TXT");
    ++reads;
    const bool whole = text.starts_with("\r\n  D R I F T H A U L") && text.ends_with("\r\n") &&
                       text.find("Team Rankings\r\n") != std::string::npos &&
                       static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == lines;
    if (!whole && first_torn.empty()) first_torn = text.empty() ? "(empty)" : text;
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // More reads than writes are asked for, so that a run in which the reader hardly got a turn does
  // not pass.
  EXPECT_GT(reads, kWrites);
  EXPECT_EQ(first_torn, "");
}

// A leaver waits to store his ranking while another node puts a scoreboard
// in place. Stamped after the leaver's view, it is newer: he leaves it and
// the ranking fields as they are. Stamped before, his replaces it.
TEST_F(ScoreboardTest, ALeaverFindingANewerScoreboardLeavesItAndTheRanking) {
  u.AddPlayer(3, "Carl", 2);
  const timespec long_ago{1, 0};
  for (const bool newer : {true, false}) {
    // With 0 stored beforehand, the field tells whether the leaver stored his ranking, which would
    // make it 12200.
    Change(3, [](PlayerRecord& r) { r.set_rank_value(0); });
    RetryState other_retry;
    RecordFile other(kDataFileName, kRecordSize, other_retry, u.clock);
    std::thread leaver;
    {
      const RecordFile::Guard storing(other, kRankingGuard);
      leaver = std::thread([&] { WriteScoreboard(game, "SCORE.TXT"); });
      // Once the leaver is blocked he has already looked for a newer scoreboard and found none.
      // The other one is put in place only now, so it is his second look, made under the guard,
      // that has to find it.
      ASSERT_TRUE(Eventually([] { return BlockedOnLock(kDataFileName); })) << "the leaver never waited";
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      WriteTextFile("SCORE.TXT", {"another's"}, {.modified = newer ? now : long_ago, .before_rename = {}, .after_rename = {}});
    }
    leaver.join();
    if (newer) {
      EXPECT_EQ(FileText("SCORE.TXT"), "another's\r\n");
      EXPECT_EQ(Player(3).rank_value(), 0);
    } else {
      EXPECT_TRUE(FileText("SCORE.TXT").starts_with("\r\n  D R I F T H A U L"));
      EXPECT_EQ(Player(3).rank_value(), 12200);
    }
  }
}

}  // namespace
}  // namespace dh::testing
