#include "store/fault.h"

#include <unistd.h>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "store/clock.h"

namespace dh {
namespace {

TEST(Fault, ErrnoToErrorNumber) {
  const struct {
    int err, number;
  } cases[] = {
      {ENOENT, 53}, {EIO, 57}, {EACCES, 70}, {EAGAIN, 70}, {ENAMETOOLONG, 64}, {EISDIR, 64}, {ENOSPC, 75},
  };
  // ENOSPC has no case of its own and takes the default, 75.
  for (const auto& c : cases) EXPECT_EQ(ErrorNumberFromErrno(c.err), c.number) << c.err;
}

TEST(Fault, RunTimeErrorKeepsTheLineOfTheFailingStatement) {
  // The error must be built on the very next line, because its default argument records the place
  // of the call.
  const int line = __LINE__ + 1;
  const RunTimeError e(kBadRecordNumber, "record 0");
  EXPECT_EQ(e.number(), 63);
  EXPECT_EQ(e.line(), line);
}

// A lock wait that another node ends after `busy` tries: each busy try
// blocks in the kernel until the clock's signal interrupts it.
std::function<bool()> FreedAfter(int busy) {
  return [busy, tries = 0]() mutable {
    if (++tries > busy) return true;
    ::pause();
    return false;
  };
}

TEST(Fault, ALockFreedAfterAFewTriesCostsThreeSecondsForEachThatRanOut) {
  FixedClock clock{DateTime{2026, 1, 1, 0, 0, 0}};
  RetryState retry;
  WaitForLock(retry, clock, FreedAfter(3));
  EXPECT_EQ(retry.retry_count, 3);
  EXPECT_EQ(retry.expected_error, kPermissionDenied);
  EXPECT_EQ(clock.slept(), 9);
  EXPECT_EQ(clock.Now().second, 9);
  WaitForLock(retry, clock, FreedAfter(0));  // granted at the first try: no retry
  EXPECT_EQ(retry.retry_count, 3);
}

// A clock whose every wait in the kernel runs out at once, as for a lock
// that another node never frees; it counts the waits and their seconds.
class NeverFreed : public Clock {
 public:
  DateTime Now() override { return {}; }
  void Sleep(double) override {}
  bool WaitInKernel(double seconds, const std::function<bool()>&) override {
    ++waits;
    waited += seconds;
    return false;
  }
  int waits = 0;
  double waited = 0;
};

TEST(Fault, ALockThatNeverFreesIsFatalAfterTheRunsFiftiethRetry) {
  const struct {
    int spent;   // retries the run has spent before
    int waits;   // 3-second waits before the fault
  } cases[] = {{0, kMaxLockRetries}, {kMaxLockRetries - 1, 1}, {kMaxLockRetries, 0}};
  for (const auto& c : cases) {
    NeverFreed clock;
    RetryState retry;
    retry.retry_count = c.spent;
    try {
      WaitForLock(retry, clock, [] { return false; });
      ADD_FAILURE() << c.spent << " spent: the wait must run out";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), kPermissionDenied) << c.spent << " spent";
    }
    EXPECT_EQ(clock.waits, c.waits) << c.spent << " spent";
    EXPECT_EQ(clock.waited, kRetryWaitSeconds * c.waits) << c.spent << " spent";
    EXPECT_EQ(retry.retry_count, kMaxLockRetries) << c.spent << " spent";
    EXPECT_EQ(retry.expected_error, kPermissionDenied) << c.spent << " spent";
  }
}

TEST(Fault, LinkErrorsShareTheRunsRetryCount) {
  RetryState retry;
  for (int i = 0; i < 10; ++i) AbsorbLinkError(retry, "write");
  EXPECT_EQ(retry.retry_count, 10);
  EXPECT_EQ(retry.expected_error, 1);
  EXPECT_THROW(AbsorbLinkError(retry, "write"), RunTimeError);

  FixedClock clock{DateTime{2026, 1, 1, 0, 0, 0}};
  RetryState after_locks;
  for (int i = 0; i < 10; ++i) WaitForLock(after_locks, clock, FreedAfter(1));
  try {
    AbsorbLinkError(after_locks, "read");
    FAIL() << "ten lock retries leave no room for a link error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kCommPortError);
  }
}

}  // namespace
}  // namespace dh
