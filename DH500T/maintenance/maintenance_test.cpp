/*
 * Drives whole maintenance runs against a data file on disk and checks the records, the sysop log
 * and the screen afterwards. The fixture makes the day due by storing yesterday as the last
 * maintained day; the tests then add players with a chosen absence and cloaking, run, and read
 * everything back. A run leaves the data file closed, so it has to be reopened before records are
 * read again. The later tests cover the ways a day could be run twice or not at all: a repeated
 * call, a broken run, an impossible date, two processes at once and a guard that stays held.
 */
#include "DH500T/maintenance/maintenance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/utility.h"
#include "store/text_file.h"
#include "store/undo_journal.h"
#include "testing/test_dir.h"
#include "testing/universe_fixture.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

UniverseShape WithPlayers(int n) {
  UniverseShape shape;
  shape.max_players = n;
  return shape;
}

// A ring of 90 sectors whose Cabal is its base garrison alone, so that the
// Cabal's moves need no rolls; yesterday's maintenance is the last one.
class MaintenanceTest : public UniverseTest {
 protected:
  explicit MaintenanceTest(int players = 10) : UniverseTest(WithPlayers(players)) {
    data().UpdateSector(1, [](SectorRecord& r) { r.set_cabal_location(85); });
    data().UpdateSector(85, [](SectorRecord& r) {
      // With owner -1 these fighters are the Cabal's garrison at its base, the sector that sector
      // 1's record names.
      r.set_fighters(1000);
      r.set_fighter_owner(-1);
    });
    data().UpdateSettings([&](GameSettings& s) { s.set_last_maintenance_day(today - 1); });
  }

  // Initialised after the base class but before the constructor body, which already needs it to
  // store yesterday's day.
  const int today = u.game.Today;
  static constexpr int kAlice = 2, kBob = 3, kEmpty = 4;

  // Looked up at each use because a run closes the data file: a DataFile reference kept across Run
  // would dangle.
  DataFile& data() { return game.Data(); }
  void Player(int p, const std::string& name, int last_day_on, int cloaking) {
    // The last argument stays within 10 to 89 however high the record number: 2501 % 80 is 21,
    // which gives 31.
    u.AddPlayer(p, name, 10 + p % 80);
    data().UpdatePlayer(p, [&](PlayerRecord& r) {
      r.set_last_day_on(last_day_on);
      r.set_cloaking(cloaking);
    });
  }
  void Run() {
    DailyMaintenance(game);
    EXPECT_EQ(game.data, nullptr);
    EXPECT_FALSE(game.MaintenanceRunning);
    OpenDataFile(game);
  }
};

// Pins both limits of a day's ageing. An absence of 21 days deletes and one of 20 does not;
// cloaking drops by 10 but not below 0, so 25 becomes 15 and 7 becomes 0. Alice's record wears
// down even though she is deleted in the same run.
TEST_F(MaintenanceTest, AgesThePlayersAndMovesTheCabal) {
  Player(kAlice, "Alice", today - 21, 25);
  Player(kBob, "Bob", today - 20, 7);
  data().UpdatePlayer(kEmpty, [](PlayerRecord& r) { r.set_cloaking(12); });
  PlayerRecord empty = data().ReadPlayer(kEmpty);
  ASSERT_TRUE(MaintenanceDue(game));

  Run();

  EXPECT_TRUE(data().ReadPlayer(kAlice).empty());
  EXPECT_EQ(data().ReadPlayer(kAlice).cloaking(), 15);
  EXPECT_EQ(data().ReadPlayer(kBob).name(), "Bob");
  EXPECT_EQ(data().ReadPlayer(kBob).cloaking(), 0);
  // Untouched but for its cloaking (and the ranking's own fields).
  const PlayerRecord after = data().ReadPlayer(kEmpty);
  empty.set_cloaking(2);
  empty.set_rank_value(after.rank_value());
  empty.set_rank_next(after.rank_next());
  // Compares the whole stored record, so a change to a field this test doesn't name fails here
  // too.
  EXPECT_EQ(after.raw, empty.raw);
  EXPECT_EQ(data().settings().last_maintenance_day(), today);
  EXPECT_FALSE(MaintenanceDue(game));
  // The Cabal moved: the day's 200 went to the reservoir.
  EXPECT_EQ(data().ReadSector(83).fighters(), 200);
  EXPECT_EQ(data().ReadSector(2).cabal_location(), 83);

  const DateTime now = u.clock.Now();
  EXPECT_THAT(SysopLog(), ElementsAre(TimeText(now) + " " + DateText(now) + " Maintence program ran",
                                      "  - Alice deleted from game", "    Cabal report:"));
  std::vector<std::string> lines = u.kit.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), MatchesRegex("Moving the Cabal\\.\\.\\.+"));
  // The progress line may end in any number of dots from three up, so it is matched by pattern and
  // taken off before the exact comparison.
  lines.pop_back();
  EXPECT_THAT(lines, ElementsAre("", "Drifthaul maintence program", "", "Copyright (C) 2026 the Drifthaul developers",
                                 "", "This program is run once per day.", "", "Compressing Message Base's", "",
                                 "Deleting inactive players", "Deleting Alice...", ""));
  EXPECT_EQ(u.kit.Find("Drifthaul maintence program")->color, 7);
  EXPECT_EQ(u.kit.Find("Copyright (C)")->color, 2);
  EXPECT_EQ(u.kit.Find("This program is run")->color, 6);
  EXPECT_EQ(u.kit.Find("Deleting inactive players")->color, 2);
  EXPECT_FALSE(u.kit.Find("Moving the Cabal.")->ends_line);
}

class LargeBoardMaintenanceTest : public MaintenanceTest {
 protected:
  LargeBoardMaintenanceTest() : MaintenanceTest(2500) {}
};

// Ships far apart, in different lots of records, all wear down, and the
// absent players among them are deleted in record order.
TEST_F(LargeBoardMaintenanceTest, WearsAndDeletesAcrossTheWholeBoard) {
  Player(2, "First", today, 25);
  Player(1300, "Middle", today - 30, 0);
  Player(2400, "Late", today - 21, 40);
  Player(2501, "Last", today, 5);
  data().UpdatePlayer(1800, [](PlayerRecord& r) { r.set_cloaking(-5); });  // an empty slot, edited by hand

  Run();

  // The wear is 10 with a floor of 0, so the hand-edited -5 is raised to 0 and 5 stops there,
  // while 40 becomes 30. Record 2501, one above the player count, is still a player's.
  const std::vector<std::pair<int, int>> cloaking = {{2, 15}, {1300, 0}, {1800, 0}, {2400, 30}, {2501, 0}};
  for (const auto& [p, left] : cloaking) EXPECT_EQ(data().ReadPlayer(p).cloaking(), left) << p;
  EXPECT_EQ(data().ReadPlayer(2).name(), "First");
  EXPECT_TRUE(data().ReadPlayer(1300).empty());
  EXPECT_TRUE(data().ReadPlayer(2400).empty());
  EXPECT_EQ(data().ReadPlayer(2501).name(), "Last");
  const std::vector<std::string> log = SysopLog();
  // The first log line carries the time and date, so only the lines after it are compared.
  EXPECT_THAT(std::vector<std::string>(log.begin() + 1, log.end()),
              ElementsAre("  - Middle deleted from game", "  - Late deleted from game", "    Cabal report:"));
}

TEST_F(MaintenanceTest, SecondCallOnTheSameDayDoesNothing) {
  Player(kBob, "Bob", today, 25);
  Run();
  const std::vector<std::string> log = SysopLog();
  u.kit.pieces.clear();

  Run();
  EXPECT_TRUE(u.kit.pieces.empty());
  EXPECT_EQ(SysopLog(), log);
  // A second wear would have left 5.
  EXPECT_EQ(data().ReadPlayer(kBob).cloaking(), 15);
  EXPECT_EQ(data().ReadSector(83).fighters(), 200);
}

TEST_F(MaintenanceTest, RunBrokenOffIsRepeatedByTheNextCall) {
  Player(kBob, "Bob", today, 25);
  // A directory under the log's name makes opening the log for writing fail, which breaks the run
  // off with an error.
  std::filesystem::create_directory(kSysopLogName);  // the log cannot be written
  EXPECT_THROW(DailyMaintenance(game), RunTimeError);
  OpenDataFile(game);
  EXPECT_TRUE(MaintenanceDue(game));

  std::filesystem::remove(kSysopLogName);
  Run();
  EXPECT_FALSE(MaintenanceDue(game));
  // 15 is one day's wear from 25; 5 would mean that the broken run's wear had stayed in the file
  // as well.
  EXPECT_EQ(data().ReadPlayer(kBob).cloaking(), 15);
}

// A board whose clock was set back before the universe's start year reads
// its date as a century on, a day no record holds: the call fails at the
// check for the run, before the run deletes every player as idle.
TEST_F(MaintenanceTest, ADayNoRecordCanHoldStartsNoRun) {
  Player(kAlice, "Alice", today - 1, 25);
  data().UpdateSettings([](GameSettings& s) { s.set_start_year(27); });
  OpenDataFile(game);
  // Taken after the test's own edits, so that a difference found later can only come from the
  // refused call.
  const std::string before = FileBytes(kDataFileName);
  try {
    DailyMaintenance(game);
    FAIL() << "the day must be refused";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kOverflow);
  }
  OpenDataFile(game);
  EXPECT_EQ(data().ReadPlayer(kAlice).name(), "Alice");
  EXPECT_TRUE(FileBytes(kDataFileName) == before) << "the data file changed";
  EXPECT_FALSE(std::filesystem::exists(kUndoJournalName));
  EXPECT_TRUE(SysopLog().empty());
}

TEST_F(MaintenanceTest, TwoNodesStartingTheSameDayRunItOnce) {
  Player(kBob, "Bob", today, 25);
  // Each child reports on ready whether the day is due, then blocks on go. The parent releases
  // them only after both reports, so both have found the day due before either starts, and only
  // the check made inside the run can stop the second.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> nodes;
  for (int n = 0; n < 2; ++n) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A node of its own: its own open data file, so the locks of the two
      // nodes meet, and a clock whose sleeps take real time, so that a busy
      // guard is waited for.
      int status = 1;
      // Nothing may escape the child: an exception would unwind into the forked copy of the test
      // runner. A failure reaches the parent as exit status 1.
      try {
        struct WaitingClock : FixedClock {
          using FixedClock::FixedClock;
          void Sleep(double seconds) override {
            ::usleep(static_cast<useconds_t>(seconds * 1e6));
            FixedClock::Sleep(seconds);
          }
        } clock(u.clock.Now());
        Game node(game.term, clock, game.random);
        OpenDataFile(node);
        const char due = MaintenanceDue(node) ? 'y' : 'n';
        char start = 0;
        // Each child takes a single byte, so the two written by the parent release one child each.
        if (::write(ready[1], &due, 1) == 1 && ::read(go[0], &start, 1) == 1) {
          DailyMaintenance(node);
          status = 0;
        }
      } catch (...) {
      }
      ::_exit(status);
    }
    nodes.push_back(pid);
  }
  std::string due(2, ' ');
  // Read one byte at a time, since a read of two may return as soon as the first child has
  // reported.
  ASSERT_EQ(::read(ready[0], due.data(), 1), 1);
  ASSERT_EQ(::read(ready[0], due.data() + 1, 1), 1);
  EXPECT_EQ(due, "yy");
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

  OpenDataFile(game);
  EXPECT_EQ(data().ReadPlayer(kBob).cloaking(), 15);
  EXPECT_EQ(data().settings().last_maintenance_day(), today);
  EXPECT_EQ(data().ReadSector(83).fighters(), 200);
  const std::vector<std::string> log = SysopLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with("Maintence program ran"); }),
            1);
}

TEST_F(MaintenanceTest, ANodeWaitingForAnothersRunSaysSoAndGivesUpAsForAnyBusyLock) {
  // Another node's run holds the guard and does not finish.
  RetryState other_retry;
  // Opened separately and with its own retry state, so the lock conflicts with the game's and the
  // count checked below is the game's alone.
  RecordFile other(kDataFileName, kRecordSize, other_retry, u.clock);
  RecordFile::Guard held(other, kMaintenanceGuard);
  try {
    DailyMaintenance(game);
    FAIL() << "the wait must run out";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kPermissionDenied);
  }
  EXPECT_EQ(u.retry.retry_count, kMaxLockRetries);
  // One line in all, although the lock was retried up to the limit: the notice isn't repeated with
  // each attempt.
  EXPECT_EQ(u.kit.Lines(), std::vector<std::string>{"Waiting for the daily maintenance on another node..."});
  OpenDataFile(game);
  // The guard is still held here, and the day remains due for a later call.
  EXPECT_TRUE(MaintenanceDue(game));
}

}  // namespace
}  // namespace dh::testing
