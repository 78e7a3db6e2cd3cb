#include "store/undo_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "store/clock.h"
#include "store/fault.h"
#include "store/record_file.h"
#include "store/text_file.h"
#include "testing/kernel_locks.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

using Bytes = RecordFile::Bytes;

class UndoJournalTest : public ::testing::Test {
 protected:
  UndoJournalTest() {
    RecordFile file("REC.DAT", 4, retry, clock, true);
    for (int n = 1; n <= 3; ++n) file.Write(n, Rec(n));
    PutFile("LOG.TXT", "old\r\n");
  }
  static Bytes Rec(int v) { return Bytes(4, static_cast<std::uint8_t>(v)); }
  Bytes Read(int n) { return RecordFile("REC.DAT", 4, retry, clock).Read(n); }

  // A run of day 10: records 1 and 2 changed (1 twice), two log lines; then
  // another node changes record 2 and logs a line of its own.
  void BrokenRun() {
    UndoJournal journal(retry, 10);
    ASSERT_EQ(retry.journal, &journal);
    RecordFile file("REC.DAT", 4, retry, clock);
    file.Write(1, Rec(7));
    file.Update(1, [](Bytes& b) { b[0] = 8; });
    file.Write(2, Rec(9));
    file.Write(3, Rec(3));  // no change: nothing to undo
    for (const char* line : {"run one", "run two"}) AppendLogLine(retry, clock, "LOG.TXT", line);
    RetryState other;
    RecordFile(std::string("REC.DAT"), 4, other, clock).Write(2, Rec(5));
    AppendLogLine(other, clock, "LOG.TXT", "other node");
  }

  TestDir dir;
  FixedClock clock{DateTime{2026, 3, 5, 10, 0, 0}};
  RetryState retry;
};

TEST_F(UndoJournalTest, ABrokenRunIsUndoneButAnotherNodesChangesStay) {
  BrokenRun();
  EXPECT_EQ(retry.journal, nullptr);
  ASSERT_TRUE(FileExists(kUndoJournalName));
  // A kill in the middle of writing an entry leaves part of it: a length of
  // 40 and two bytes.
  std::ofstream(kUndoJournalName, std::ios::binary | std::ios::app) << std::string("\x28\0\0\0RE", 6);

  SettleUndoJournal(retry, clock, 9);
  EXPECT_EQ(Read(1), Rec(1));
  EXPECT_EQ(Read(2), Rec(5));  // changed by the other node since
  EXPECT_EQ(Read(3), Rec(3));
  EXPECT_EQ(FileBytes("LOG.TXT"), "old\r\nother node\r\n");
  EXPECT_FALSE(FileExists(kUndoJournalName));
  SettleUndoJournal(retry, clock, 9);  // nothing left to settle
  EXPECT_EQ(Read(1), Rec(1));
}

TEST_F(UndoJournalTest, ALineAnotherNodeAppendsWhileTheRunsLinesAreTakenOutStays) {
  BrokenRun();
  // Another node is in the middle of appending a line: it holds the log's
  // guard and has the log open.
  RetryState other;
  RecordFile other_log("LOG.TXT", 1, other, clock);
  std::optional<RecordFile::Guard> appending(std::in_place, other_log, kSysopLogGuard);
  const int fd = ::open("LOG.TXT", O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);

  // The next run's node settles the journal meanwhile.
  std::atomic<bool> settled = false;
  SystemClock real;
  RetryState next;
  std::thread next_run([&] {
    SettleUndoJournal(next, real, 9);
    settled = true;
  });
  EXPECT_TRUE(testing::Eventually([&] { return settled || testing::BlockedOnLock("LOG.TXT"); }));
  EXPECT_FALSE(settled) << "the run's lines were taken out in the middle of another node's append";
  const std::string late = "late node\r\n";
  EXPECT_EQ(::write(fd, late.data(), late.size()), static_cast<ssize_t>(late.size()));
  ::close(fd);
  appending.reset();
  next_run.join();

  EXPECT_EQ(FileBytes("LOG.TXT"), "old\r\nother node\r\nlate node\r\n");
  EXPECT_EQ(Read(1), Rec(1));
  EXPECT_EQ(next.retry_count, 0);
}

TEST_F(UndoJournalTest, ARangeUpdateOfABrokenRunIsUndoneRecordByRecord) {
  {
    UndoJournal journal(retry, 10);
    RecordFile file("REC.DAT", 4, retry, clock);
    file.UpdateRange(1, 3, [](int, Bytes& b) {
      b[0] = 7;  // record 1
      b[8] = 9;  // record 3; record 2 stays as it is
    });
    EXPECT_EQ(Read(1)[0], 7);
    EXPECT_EQ(Read(3)[0], 9);
    RetryState other;
    RecordFile(std::string("REC.DAT"), 4, other, clock).Write(3, Rec(5));
  }
  SettleUndoJournal(retry, clock, 9);
  EXPECT_EQ(Read(1), Rec(1));
  EXPECT_EQ(Read(2), Rec(2));
  EXPECT_EQ(Read(3), Rec(5));  // changed by the other node since
}

TEST_F(UndoJournalTest, ARecordWrittenPastTheEndIsJournalledAndUndoneToZeros) {
  {
    UndoJournal journal(retry, 10);
    RecordFile file("REC.DAT", 4, retry, clock);
    file.Write(4, Rec(6));  // the file grows, as the event file does
    EXPECT_EQ(Read(4), Rec(6));
  }
  SettleUndoJournal(retry, clock, 9);
  EXPECT_EQ(Read(4), Rec(0));
  EXPECT_EQ(Read(3), Rec(3));
}

TEST_F(UndoJournalTest, ARunThatStoredItsDayIsKeptAndAFinishedOneLeavesNoJournal) {
  BrokenRun();
  SettleUndoJournal(retry, clock, 10);
  EXPECT_EQ(Read(1)[0], 8);
  EXPECT_EQ(FileBytes("LOG.TXT"), "old\r\nrun one\r\nrun two\r\nother node\r\n");
  EXPECT_FALSE(FileExists(kUndoJournalName));

  {
    UndoJournal journal(retry, 11);
    RecordFile("REC.DAT", 4, retry, clock).Write(3, Rec(4));
    journal.Finish();
  }
  EXPECT_FALSE(FileExists(kUndoJournalName));
  EXPECT_EQ(Read(3), Rec(4));
}

}  // namespace
}  // namespace dh
