#include "store/record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/clock.h"
#include "testing/kernel_locks.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

using Bytes = RecordFile::Bytes;
using ::testing::HasSubstr;
using testing::BlockedOnLock;
using testing::Eventually;

constexpr const char* kPath = "REC.DAT";
constexpr const char* kOtherPath = "OTHER.DAT";

class RecordLockTest : public ::testing::Test {
 protected:
  // Both files, of nine records of four zeros.
  bool Make() {
    for (const char* path : {kPath, kOtherPath}) {
      RecordFile blank(path, 4, retry, clock, true);
      for (int n = 1; n <= 9; ++n) blank.Write(n, Bytes(4, 0));
    }
    return true;
  }

  // Whether another node can take every guard and record of both files at
  // once: the run has let go of them all.
  void ExpectEveryLockFree() {
    RetryState other_retry;
    for (const char* path : {kPath, kOtherPath}) {
      RecordFile other(path, 4, other_retry, clock);
      for (const dh::Guard g : {kMaintenanceGuard, kRankingGuard, kOccupantListGuard, kTeamGuard, kEventFileGuard,
                                kRadioFileGuard, kAliasFileGuard, kSysopLogGuard}) {
        RecordFile::Guard taken(other, g);
      }
      other.UpdateRange(1, 9, [](int, Bytes&) {});
    }
    EXPECT_EQ(other_retry.retry_count, 0);
    EXPECT_TRUE(retry.held_locks.empty());
  }

  TestDir dir;
  FixedClock clock{DateTime{2026, 3, 5, 10, 0, 0}};
  RetryState retry;
  bool made = Make();
  RecordFile file{kPath, 4, retry, clock};
  RecordFile other_file{kOtherPath, 4, retry, clock};
};

TEST_F(RecordLockTest, ALockTakenOutOfTheOneOrderIsAFaultOfTheProgram) {
  const struct {
    const char* what;
    std::function<void()> take;
    const char* why;
  } cases[] = {
      {"a guard inside one listed after it",
       [&] {
         RecordFile::Guard occupants(file, kOccupantListGuard);
         RecordFile::Guard maintenance(file, kMaintenanceGuard);
       },
       "guards nest only in the order of their list"},
      {"a guard inside itself",
       [&] {
         RecordFile::Guard ranking(file, kRankingGuard);
         RecordFile::Guard again(file, kRankingGuard);
       },
       "guards nest only in the order of their list"},
      {"a record below one held", [&] { file.Update(5, [&](Bytes&) { file.Read(3); }); },
       "the records of a file are locked in ascending order"},
      {"a record inside its own update", [&] { file.Update(5, [&](Bytes& b) { file.Write(5, b); }); },
       "the records of a file are locked in ascending order"},
      {"a record within a range held", [&] { file.UpdateRange(2, 6, [&](int, Bytes&) { file.Read(6); }); },
       "the records of a file are locked in ascending order"},
      {"a guard while a record is locked",
       [&] { file.Update(5, [&](Bytes&) { RecordFile::Guard team(file, kTeamGuard); }); },
       "no guard is taken while a record is locked"},
      {"a guard taken shared inside one listed after it",
       [&] {
         RecordFile::Guard occupants(file, kOccupantListGuard, RecordFile::Access::kShared);
         RecordFile::Guard ranking(file, kRankingGuard, RecordFile::Access::kShared);
       },
       "guards nest only in the order of their list"},
      {"a record below a shared range held",
       [&] {
         RecordFile::Lock view(file, 4, 6, RecordFile::Access::kShared);
         file.Read(3);
       },
       "the records of a file are locked in ascending order"},
      {"a guard while a shared range is held",
       [&] {
         RecordFile::Lock view(file, 2, 6, RecordFile::Access::kShared);
         RecordFile::Guard team(file, kTeamGuard, RecordFile::Access::kShared);
       },
       "no guard is taken while a record is locked"},
      {"a record read under no lock that covers it",
       [&] {
         RecordFile::Lock view(file, 2, 4, RecordFile::Access::kShared);
         Bytes record(4);
         other_file.ReadHeld(3, 3, record);
       },
       "read under no lock"},
      {"a range below one taken before it in the same lock",
       [&] { RecordFile::Lock both(file, {{6, 6}, {3, 3}}, RecordFile::Access::kExclusive); },
       "the records of a file are locked in ascending order"},
      {"a guard of another file while a record is locked",
       [&] {
         file.UpdateBoth(7, 2, [&](Bytes&, Bytes&) { RecordFile::Guard events(other_file, kEventFileGuard); });
       },
       "no guard is taken while a record is locked"},
  };
  for (const auto& c : cases) {
    try {
      c.take();
      ADD_FAILURE() << c.what << ": taken";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), kInternalError) << c.what;
      EXPECT_THAT(e.what(), HasSubstr(c.why)) << c.what;
    }
    ExpectEveryLockFree();
  }
}

TEST_F(RecordLockTest, LocksInTheOneOrderAreTaken) {
  {
    RecordFile::Guard maintenance(file, kMaintenanceGuard);
    RecordFile::Guard occupants(file, kOccupantListGuard);
    RecordFile::Guard events(other_file, kEventFileGuard);
    file.UpdateBoth(7, 3, [&](Bytes& seven, Bytes&) {
      seven[0] = 7;
      file.Read(8);
      other_file.Update(1, [](Bytes& b) { b[0] = 1; });
    });
    EXPECT_EQ(retry.held_locks.size(), 3u);
  }
  EXPECT_EQ(file.Read(7)[0], 7);
  EXPECT_EQ(other_file.Read(1)[0], 1);
  ExpectEveryLockFree();
}

// Whether another node finds record n of the file (0: the guard) locked.
bool LockedElsewhere(int n, dh::Guard guard = kMaintenanceGuard) {
  const int fd = ::open(kPath, O_RDWR | O_CLOEXEC);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = n == 0 ? kGuardBase + GuardByte(guard) : (n - 1) * 4;
  fl.l_len = 1;
  ::fcntl(fd, F_OFD_GETLK, &fl);
  ::close(fd);
  return fl.l_type != F_UNLCK;
}

// A lock of several pieces holds each, leaves what lies between them free,
// and lets go of them together, but not of a guard held outside it that
// lies between its pieces.
TEST_F(RecordLockTest, ALockOfSeveralPiecesHoldsThemAloneAndLetsGoOfThemAlone) {
  auto locked = [](const std::vector<int>& records) {
    std::vector<int> held;
    for (const int n : records) {
      if (LockedElsewhere(n)) held.push_back(n);
    }
    return held;
  };
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  {
    const RecordFile::Lock pieces(file, {{2, 3}, {7, 7}}, RecordFile::Access::kExclusive);
    EXPECT_EQ(locked(all), (std::vector<int>{2, 3, 7}));
    EXPECT_EQ(retry.held_locks.size(), 2u);
  }
  ExpectEveryLockFree();
  {
    const RecordFile::Lock view(file, kOccupantListGuard, 4, 5);
    EXPECT_EQ(locked(all), (std::vector<int>{4, 5}));
    EXPECT_TRUE(LockedElsewhere(0, kOccupantListGuard));
  }
  ExpectEveryLockFree();
  {
    const RecordFile::Guard outer(file, kOccupantListGuard);
    {
      const RecordFile::Lock view(file, kTeamGuard, 4, 5);
      EXPECT_TRUE(LockedElsewhere(0, kTeamGuard));
    }
    EXPECT_TRUE(LockedElsewhere(0, kOccupantListGuard));
    EXPECT_FALSE(LockedElsewhere(0, kTeamGuard));
    EXPECT_EQ(locked(all), std::vector<int>{});
  }
  ExpectEveryLockFree();
  // The ranges of one update are changed under their locks, the records
  // between them untouched.
  file.UpdateRanges({{2, 3}, {7, 7}}, [&](int lot, Bytes& bytes) {
    EXPECT_EQ(locked({lot}), std::vector<int>{lot});
    for (auto& b : bytes) b = static_cast<std::uint8_t>(lot);
  });
  for (const int n : all) EXPECT_EQ(file.Read(n)[0], n == 2 || n == 3 ? 2 : n == 7 ? 7 : 0) << n;
  ExpectEveryLockFree();
}

// Another node (a thread with a file description of its own and the real
// clock) asks for what this one holds; this one lets go once the kernel
// lists the other as waiting.
TEST_F(RecordLockTest, AWaiterGetsTheLockTheMomentAnotherNodeLetsItGo) {
  SystemClock real;
  RetryState waiter_retry;
  RecordFile waiter(kPath, 4, waiter_retry, real);
  std::mutex mutex;
  std::vector<std::string> events;
  auto note = [&](const std::string& event) {
    const std::lock_guard<std::mutex> hold(mutex);
    events.push_back(event);
  };
  auto let_go_when_it_waits = [&] {
    ASSERT_TRUE(Eventually([] { return BlockedOnLock(kPath); })) << "the other node never waited in the kernel";
    note("the other waits in the kernel");
    note("this node lets go");
  };

  int seen = 0;
  std::thread record_node;
  file.Update(3, [&](Bytes& b) {
    record_node = std::thread([&] {
      waiter.Update(3, [&](Bytes& mine) {
        note("the other has the record");
        seen = mine[0];
      });
    });
    b[0] = 42;
    let_go_when_it_waits();
  });
  record_node.join();
  EXPECT_EQ(seen, 42);  // read after this node's write

  std::thread guard_node;
  {
    RecordFile::Guard held(file, kMaintenanceGuard);
    guard_node = std::thread([&] {
      RecordFile::Guard guard(waiter, kMaintenanceGuard, [&] { note("the other says it waits"); });
      note("the other has the guard");
    });
    let_go_when_it_waits();
  }
  guard_node.join();

  EXPECT_EQ(events, (std::vector<std::string>{"the other waits in the kernel", "this node lets go",
                                              "the other has the record", "the other says it waits",
                                              "the other waits in the kernel", "this node lets go",
                                              "the other has the guard"}));
  EXPECT_EQ(waiter_retry.retry_count, 0);  // no 3-second try ran out
}

// This node and another hold the same guard and records shared at once;
// a third node that wants them for a change waits in the kernel until both
// have let go, and its change comes after what the readers saw.
TEST_F(RecordLockTest, ReadersHoldTheirLocksAtOnceWhileAWriterWaits) {
  RetryState reader_retry, writer_retry, guard_retry;
  SystemClock real;
  RecordFile reader(kPath, 4, reader_retry, clock);
  // Two more nodes: one writes a record, one changes under the guard.
  RecordFile writer(kPath, 4, writer_retry, real);
  RecordFile guard_changer(kPath, 4, guard_retry, real);
  std::thread record_writer, guard_writer;
  Bytes seen(4), seen_by_other(4);
  {
    const RecordFile::Guard mine(file, kOccupantListGuard, RecordFile::Access::kShared);
    const RecordFile::Guard theirs(reader, kOccupantListGuard, RecordFile::Access::kShared);
    const RecordFile::Lock my_view(file, 2, 6, RecordFile::Access::kShared);
    const RecordFile::Lock their_view(reader, 1, 9, RecordFile::Access::kShared);
    // Neither waited: with a lock the same thread holds, a wait would spend
    // every retry and fail.
    EXPECT_EQ(retry.retry_count, 0);
    EXPECT_EQ(reader_retry.retry_count, 0);
    record_writer = std::thread([&] { writer.Update(4, [](Bytes& b) { b[0] = 9; }); });
    ASSERT_TRUE(Eventually([] { return BlockedOnLock(kPath); })) << "the writer never waited";
    file.ReadHeld(4, 4, seen);
    reader.ReadHeld(4, 4, seen_by_other);
    guard_writer = std::thread([&] { RecordFile::Guard change(guard_changer, kOccupantListGuard); });
  }
  record_writer.join();
  guard_writer.join();
  EXPECT_EQ(seen, Bytes(4, 0));
  EXPECT_EQ(seen_by_other, Bytes(4, 0));
  EXPECT_EQ(file.Read(4)[0], 9);
  EXPECT_EQ(writer_retry.retry_count, 0);
  EXPECT_EQ(guard_retry.retry_count, 0);
  ExpectEveryLockFree();
}

// A file another node makes longer after this one opened and read it is
// read to its new end; a record past that end is error 63.
TEST_F(RecordLockTest, RecordsAnotherNodeAddsAreReadPastTheOldEnd) {
  RetryState other_retry;
  RecordFile other(kPath, 4, other_retry, clock);
  EXPECT_EQ(file.Read(9), Bytes(4, 0));
  other.Write(10, Bytes(4, 10));
  other.Write(11, Bytes(4, 11));
  EXPECT_EQ(file.Read(10), Bytes(4, 10));
  EXPECT_EQ(file.ReadRange(9, 11), (Bytes{0, 0, 0, 0, 10, 10, 10, 10, 11, 11, 11, 11}));
  try {
    file.Read(12);
    ADD_FAILURE() << "read past the end";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kBadRecordNumber);
  }
  // A file opened and grown before its first read.
  RecordFile late(kPath, 4, retry, clock);
  other.Write(12, Bytes(4, 12));
  EXPECT_EQ(late.Read(1), Bytes(4, 0));
  EXPECT_EQ(late.Read(12), Bytes(4, 12));
}

TEST_F(RecordLockTest, ARecordAnotherNodeNeverLetsGoSpendsTheRunsRetries) {
  RetryState other_retry;
  RecordFile other(kPath, 4, other_retry, clock);
  other.Update(4, [&](Bytes&) { EXPECT_EQ(ErrorOf([&] { file.ReadRange(2, 6); }), kPermissionDenied); });
  EXPECT_EQ(retry.retry_count, kMaxLockRetries);
  EXPECT_EQ(clock.slept(), kRetryWaitSeconds * kMaxLockRetries);
  EXPECT_EQ(other_retry.retry_count, 0);
}

}  // namespace
}  // namespace dh
