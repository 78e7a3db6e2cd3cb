/*
 * Checks how the options file and the alias file are read and extended, using files on disk. The
 * options tests put a whole file in place, call ReadOptions and compare the fields or the error
 * number that ErrorOf returns. The alias tests start from a fixture file with one entry, add to it
 * with AddAlias or ClaimAlias, look names up with FindAlias and AliasTaken, and compare the file's
 * exact bytes, quotes and line ends included.
 */
#include "store/options.h"

#include <gtest/gtest.h>

#include "store/clock.h"
#include "store/fault.h"
#include "store/record_file.h"
#include "store/text_file.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

TEST(ReadOptions, ReadsTheFourLines) {
  TestDir dir;
  // The comma comes back as part of the name, so the first line is taken whole and not split into
  // fields. The blank before 5 is kept as text, while blanks around a number are dropped: " 60 "
  // gives 60.
  PutFile(kOptionsFileName, "C:\\BBS\\TOP,TEN.TXT\r\n 5 min\r\n 1\r\n 60 \r\n");
  const Options o = ReadOptions();
  EXPECT_EQ(o.scoreboard_file, "C:\\BBS\\TOP,TEN.TXT");
  EXPECT_EQ(o.idle_time, " 5 min");
  EXPECT_EQ(o.aliases, 1);
  EXPECT_EQ(o.max_time, 60);
  // Empty lines are valid for the two texts, and a negative number is passed on as it stands.
  PutFile(kOptionsFileName, "\r\n\r\n0\r\n-3\r\n");
  EXPECT_EQ(ReadOptions().scoreboard_file, "");
  EXPECT_EQ(ReadOptions().max_time, -3);
}

TEST(ReadOptions, MissingOrMalformedFileIsARunTimeError) {
  TestDir dir;
  EXPECT_EQ(ErrorOf([] { ReadOptions(); }), kFileNotFound);
  // A missing fourth line is an end of input, but a blank third line is a type mismatch, not zero.
  // 99999999999 has digits alone and is still refused, being beyond a 32-bit int.
  struct Case {
    const char* text;
    int error;
  } cases[] = {
      {"top.txt\r\n5\r\n 1\r\n", kInputPastEnd},
      {"", kInputPastEnd},
      {"top.txt\r\n5\r\nyes\r\n 60\r\n", kTypeMismatch},
      {"top.txt\r\n5\r\n 1\r\n60 minutes\r\n", kTypeMismatch},
      {"top.txt\r\n5\r\n\r\n 60\r\n", kTypeMismatch},
      {"top.txt\r\n5\r\n 1\r\n 99999999999\r\n", kTypeMismatch},
  };
  for (const auto& c : cases) {
    PutFile(kOptionsFileName, c.text);
    EXPECT_EQ(ErrorOf([] { ReadOptions(); }), c.error) << c.text;
  }
}

// googletest builds a new fixture for each test, so the file starts again with this one entry. The
// directory is a member and so exists before SetUp writes into it.
class AliasTest : public testing::Test {
 protected:
  void SetUp() override { PutFile(kAliasFileName, "Dummy,Dummy,Dummy,Dummy\r\n"); }
  TestDir dir;
};

TEST_F(AliasTest, TheInitialEntry) {
  std::string first = "Dummy", last = "Dummy";
  EXPECT_TRUE(FindAlias(first, last));
  EXPECT_EQ(first + "/" + last, "Dummy/Dummy");
  EXPECT_TRUE(AliasTaken("Dummy Dummy"));
  EXPECT_FALSE(AliasTaken("dummy dummy"));
  EXPECT_FALSE(AliasTaken("Dummy  Dummy"));
  EXPECT_FALSE(AliasTaken("DummyDummy"));
}

TEST_F(AliasTest, NoEntryLeavesTheNamesUnchanged) {
  std::string first = "John", last = "Smith";
  EXPECT_FALSE(FindAlias(first, last));
  EXPECT_EQ(first + "/" + last, "John/Smith");
  // The names are both input and output, so a failed search must leave them alone; a difference in
  // case is enough to fail.
  first = "dummy";
  last = "Dummy";
  EXPECT_FALSE(FindAlias(first, last));
  EXPECT_EQ(first, "dummy");
}

TEST_F(AliasTest, AnAddedAliasIsFoundAndTaken) {
  AddAlias("John", "Smith", "Red", "Baron");
  // An entry may give a player their own name, which then counts as taken like any other alias.
  AddAlias("Ann", "Lee", "Ann", "Lee");
  EXPECT_EQ(FileBytes(kAliasFileName),
            "Dummy,Dummy,Dummy,Dummy\r\n\"John\",\"Smith\",\"Red\",\"Baron\"\r\n\"Ann\",\"Lee\",\"Ann\",\"Lee\"\r\n");
  std::string first = "John", last = "Smith";
  EXPECT_TRUE(FindAlias(first, last));
  EXPECT_EQ(first + "/" + last, "Red/Baron");
  EXPECT_TRUE(AliasTaken("Red Baron"));
  EXPECT_TRUE(AliasTaken("Ann Lee"));
  // John Smith stands in the entry's first two fields, and AliasTaken compares with the last two.
  EXPECT_FALSE(AliasTaken("John Smith"));
}

TEST_F(AliasTest, NamesWithCommasBlanksAndQuotesKeepTheFileReadable) {
  // Double quotes delimit the fields in the file, so those inside a name are stored as single
  // quotes. The comma survives because the field is quoted.
  AddAlias("Jo", "Smith, Jr", "The \"Ace\"", "Of Spades");
  std::string first = "Jo", last = "Smith, Jr";
  EXPECT_TRUE(FindAlias(first, last));
  EXPECT_EQ(first, "The 'Ace'");
  EXPECT_EQ(last, "Of Spades");
  EXPECT_TRUE(AliasTaken("The 'Ace' Of Spades"));
  EXPECT_TRUE(AliasTaken("The \"Ace\" Of Spades"));
  // A board name with a double quote finds the entry made for it.
  AddAlias("Al \"Big\"", "Capone", "Al", "Capone");
  first = "Al \"Big\"";
  last = "Capone";
  EXPECT_TRUE(FindAlias(first, last));
  EXPECT_EQ(first + "/" + last, "Al/Capone");
  // A hand-edited entry with blanks around its fields, and a blank line.
  AppendTextLines(kAliasFileName, {"", "  Bo , Diddley ,  Big , Bo  "});
  first = "Bo";
  last = "Diddley";
  EXPECT_TRUE(FindAlias(first, last));
  EXPECT_EQ(first + "/" + last, "Big/Bo");
}

TEST_F(AliasTest, MalformedFileIsARunTimeError) {
  std::string first = "John", last = "Smith";
  // Three fields where four are due: the read of the fourth runs off the end of the file.
  AppendTextLines(kAliasFileName, {"John,Smith,Red"});
  EXPECT_EQ(ErrorOf([&] { FindAlias(first, last); }), kInputPastEnd);
  EXPECT_EQ(ErrorOf([&] { AliasTaken("Red Baron"); }), kInputPastEnd);
  // The search stops at the first match, before the bad line.
  first = "Dummy";
  last = "Dummy";
  EXPECT_TRUE(FindAlias(first, last));
}

TEST_F(AliasTest, AMissingFileHoldsNoAliasUntilOneIsAdded) {
  // Unlike the options file, a missing alias file is no error: it counts as empty, and AddAlias
  // creates it.
  std::filesystem::remove(kAliasFileName);
  std::string first = "John", last = "Smith";
  EXPECT_FALSE(FindAlias(first, last));
  EXPECT_FALSE(AliasTaken("Dummy Dummy"));
  AddAlias("John", "Smith", "Red", "Baron");
  EXPECT_EQ(FileBytes(kAliasFileName), "\"John\",\"Smith\",\"Red\",\"Baron\"\r\n");
  EXPECT_TRUE(FindAlias(first, last));
  EXPECT_EQ(first + "/" + last, "Red/Baron");
}

TEST_F(AliasTest, AnAliasIsClaimedOnceUnderTheFilesLock) {
  RetryState retry;
  FixedClock clock{DateTime{}};
  std::filesystem::remove(kAliasFileName);
  EXPECT_TRUE(ClaimAlias(retry, clock, "Ann", "Able", "Red", "Baron"));
  // Ann already has Red Baron, so the claim returns false and, as the bytes below show, adds no
  // line.
  EXPECT_FALSE(ClaimAlias(retry, clock, "Ben", "Best", "Red", "Baron"));
  EXPECT_TRUE(ClaimAlias(retry, clock, "Ben", "Best", "Ben", "Best"));
  EXPECT_EQ(FileBytes(kAliasFileName), "\"Ann\",\"Able\",\"Red\",\"Baron\"\r\n\"Ben\",\"Best\",\"Ben\",\"Best\"\r\n");
  // While another node holds the lock, a claim waits for it as for any busy lock.
  RetryState other_retry;
  // A second open of the file has locks of its own, which conflict with the first even inside one
  // process. Its separate RetryState keeps the guard out of the claimant's list of held locks, so
  // the claim meets a busy lock and not a breach of lock order.
  RecordFile other(kAliasFileName, 1, other_retry, clock);
  RecordFile::Guard held(other, kAliasFileGuard);
  EXPECT_EQ(ErrorOf([&] { ClaimAlias(retry, clock, "Cy", "Cole", "Blue", "Max"); }), kPermissionDenied);
  EXPECT_FALSE(AliasTaken("Blue Max"));
}

}  // namespace
}  // namespace dh
