/*
 * Checks the links from the name a board sends, through the file, to the scoreboard's extra
 * column. Names and the scoreboard are tested as plain functions; the file tests share the
 * LinksTest fixture, in which a set of names plays the universe and LinkFile works in the current
 * directory. Expected results are written out as literal text and bytes, so a change to the file's
 * format or to a caller's message shows up here.
 */
#include "DHHOST/links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "DHHOST/accounts.h"
#include "testing/test_dir.h"

namespace dh::host {
namespace {

using namespace std::string_literals;

// Repeats the text of links.cpp, whose constant cannot be reached from here; the two must be
// changed together.
constexpr const char* kTaken = "Another player has that name; please choose another.";

// Covers the tag in either case, runs of spaces, and control bytes. The escape sequence must go as
// a whole, leaving no "[31m", and what is left joins into one word, "Eveevil". Names with nothing
// usable come out empty, not as an error.
TEST(LinkedNamesTest, ABoardsNameIsKeptAsTheGameKeepsNames) {
  struct Case {
    std::string on_board, tag, name;
  } cases[] = {
      {"alice smith", "BLUE", "Alice Smith"},
      {"[BLUE]alice smith", "BLUE", "Alice Smith"},
      {"[blue]Alice Smith", "BLUE", "Alice Smith"},
      {"[RED]Alice Smith", "BLUE", "[Red]Alice Smith"},  // another board's tag is part of the name
      {"DarkStar", "BLUE", "Darkstar"},
      {"  Bob   Jones  ", "BLUE", "Bob Jones"},
      {"Eve\x1b[31m\tEvil\r\n", "BLUE", "Eveevil"},
      {"[BLUE]", "BLUE", ""},
      {"\x01\x02\x7f", "BLUE", ""},
      {"", "BLUE", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkedCallerName(c.on_board, c.tag), c.name) << c.on_board;
  // The 60 letters alone pass the longest name the game keeps, so the result is cut to 40.
  EXPECT_EQ(LinkedCallerName(std::string(60, 'a') + " b", "BLUE").size(), 40u);

  // An empty optional marks a user name that is no link: no slash, nothing usable on one side of
  // it, or a tag that is too long or has a space in it.
  struct SshCase {
    const char* user;
    std::optional<LinkedCaller> caller;
  } ssh_cases[] = {
      {"BLUE/Alice Smith", LinkedCaller{"BLUE", "Alice Smith"}},
      {"blue/alice smith", LinkedCaller{"BLUE", "Alice Smith"}},
      {"BLUE/a/b", LinkedCaller{"BLUE", "A/B"}},
      {"Alice Smith", {}},
      {"/Alice Smith", {}},
      {"BLUE/", {}},
      {"BLUE/\x1b", {}},
      {"TOOLONGTAG/Alice", {}},
      {"BL UE/Alice", {}},
  };
  for (const SshCase& c : ssh_cases) EXPECT_EQ(SshLinkCaller(c.user), c.caller) << c.user;
}

// The two callers differ only in their board's tag, to show that the name alone does not identify
// a caller. exists_ looks into players_ at each call, so a name that a test inserts counts from
// then on.
class LinksTest : public ::testing::Test {
 protected:
  // The account test hashes a password, which needs libsodium started.
  void SetUp() override { ASSERT_TRUE(StartSodium()); }
  TestDir dir_;
  LinkFile links_;
  std::set<std::string> players_{"Carol King"};  // the universe's players
  PlayerExists exists_ = [this](const std::string& name) { return players_.count(name) > 0; };
  const LinkedCaller blue_alice_{"BLUE", "Alice Smith"}, red_alice_{"RED", "Alice Smith"};
};

TEST_F(LinksTest, AFirstCallTakesTheBoardNameAndLaterCallsFindIt) {
  // There is no file yet, which must read as no links and not as an error.
  EXPECT_FALSE(links_.PlayerOf(blue_alice_));
  EXPECT_EQ(links_.Problem(blue_alice_, "Alice Smith", exists_), "");
  EXPECT_EQ(links_.Claim(blue_alice_, "Alice Smith", exists_), "");
  // From here exists_ answers true for his own name, so the next calls pass only if his own entry
  // is checked before the names that are taken.
  players_.insert("Alice Smith");  // the game made his player
  EXPECT_EQ(links_.PlayerOf(blue_alice_), "Alice Smith");
  EXPECT_EQ(LinkFile().PlayerOf(blue_alice_), "Alice Smith");  // kept in the file
  // His own player is his at every call; he cannot take a second one.
  EXPECT_EQ(links_.Problem(blue_alice_, "Alice Smith", exists_), "");
  EXPECT_EQ(links_.Claim(blue_alice_, "Alice Smith", exists_), "");
  EXPECT_EQ(links_.Claim(blue_alice_, "Alice Jones", exists_), "You play as Alice Smith already.");
  EXPECT_TRUE(links_.HasPlayer("Alice Smith"));
  EXPECT_FALSE(links_.HasPlayer("Alice Jones"));

  // Another board's Alice Smith is another caller: he chooses another name.
  EXPECT_FALSE(links_.PlayerOf(red_alice_));
  EXPECT_EQ(links_.Claim(red_alice_, "Alice Smith", exists_), kTaken);
  EXPECT_EQ(links_.Claim(red_alice_, "Alice Red", exists_), "");
  EXPECT_EQ(links_.PlayerOf(red_alice_), "Alice Red");
  EXPECT_EQ(links_.PlayerOf(blue_alice_), "Alice Smith");

  // Two lines in the order of the claims: neither the repeated claim nor the refused ones left
  // anything in the file.
  EXPECT_EQ(FileBytes(kLinkFileName), "BLUE\tAlice Smith\tAlice Smith\nRED\tAlice Smith\tAlice Red\n");
  struct stat st {};
  ASSERT_EQ(::stat(kLinkFileName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LinksTest, ALinkedCallerNeverTakesAnAccountsOrAPlayersName) {
  // This name is in neither players_ nor the link file, so only the look into the accounts can
  // refuse it.
  ASSERT_TRUE(AccountFile().Add({"Dave Host", HashPassword("sesame"), true}));
  const struct {
    const char* player;
    std::string problem;
  } cases[] = {
      {"Dave Host", kTaken},   // a host account's
      {"Carol King", kTaken},  // a player of the universe without a link
      {"Darkstar", "Please type a first and a last name."},
      {"alice  smith", ""},  // taken as the game keeps it
      {"Alice Smith", ""},   // his already
  };
  // The order of the cases matters. The refusals come while the caller has no player; "alice
  // smith" then links him for real, and after that any other name would be answered with "You play
  // as Alice Smith already."
  for (const auto& c : cases) {
    EXPECT_EQ(links_.Problem(blue_alice_, c.player, exists_), c.problem) << c.player;
    EXPECT_EQ(links_.Claim(blue_alice_, c.player, exists_), c.problem) << c.player;
  }
  EXPECT_EQ(links_.PlayerOf(blue_alice_), "Alice Smith");
  EXPECT_FALSE(links_.HasPlayer("Dave Host"));
}

TEST(ScoreboardWithBoards, EachRankedPlayerHasHisBoardAfterHisNameAndNothingElseChanges) {
  // Rank, value and team in 26 columns, then the name, as the game writes them.
  const std::string alice = "   1         1,234        Alice Smith", bob = "   2            99    1   Bob Jones";
  const std::string head = "\r\nPlayer Rankings\r\nRank     Value      Team   Player";
  const std::string rule = "\r\n==== ============= ====== ================\r\n";
  // The second table has a "Rank " heading too, which must not get a "Board"; the empty line
  // before it ends the player ranking.
  const std::string teams = "\r\nTeam Rankings\r\nRank     Value      Team\r\n   1            99   1\r\n";
  // The heading is 33 characters long and Alice's row 37 (26 columns and 11 letters), so 35 and 31
  // spaces bring both to column 68. Bob has no board, and his row must not even gain spaces at its
  // end.
  const std::string shown = ScoreboardWithBoards(head + rule + alice + "\r\n" + bob + "\r\n" + teams,
                                                 [](const std::string& player) {
                                                   return player == "Alice Smith" ? "The Blue Wave" : "";
                                                 });
  // The board's column starts two after the longest name (40).
  EXPECT_EQ(shown, head + std::string(68 - 33, ' ') + "Board" + rule + alice + std::string(68 - 37, ' ') +
                       "The Blue Wave\r\n" + bob + "\r\n" + teams);
}

TEST_F(LinksTest, ADamagedLineIsReportedWithItsNumber) {
  // One line for each kind of damage: a tab too few, an empty field in each of the three places,
  // and a tab too many.
  for (const std::string& bad : {"BLUE\tAlice Smith\n"s, "BLUE\t\tAlice Smith\n"s, "\tAlice\tAlice Smith\n"s,
                                 "BLUE\tAlice\t\n"s, "BLUE\tAlice\tAlice Smith\tmore\n"s}) {
    // The good line in front shows that lines are counted from 1 and that one damaged line is
    // enough to refuse the file.
    PutFile(kLinkFileName, "RED\tBob Jones\tBob Jones\n" + bad);
    try {
      links_.PlayerOf(blue_alice_);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const LinkError& e) {
      EXPECT_STREQ(e.what(), "./DHLINKS.DAT: line 2 is damaged");
    }
    // A change leaves the damaged file as it is.
    EXPECT_THROW(links_.Claim(blue_alice_, "Alice Smith", exists_), LinkError);
    // Claim fails while reading, before anything is written, so Bob's good line is not lost.
    EXPECT_EQ(FileBytes(kLinkFileName), "RED\tBob Jones\tBob Jones\n" + bad);
  }
}

}  // namespace
}  // namespace dh::host
