/*
 * Checks the error numbers, the source line an error carries, and the retry count that lock waits
 * and link errors share. FixedClock moves its own time when asked to sleep, so the waits can be
 * read from it.
 */
#include "store/fault.h"

#include <cerrno>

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

TEST(Fault, ALockFreedAfterAFewRetriesCostsThreeSecondsEach) {
  FixedClock clock{DateTime{2026, 1, 1, 0, 0, 0}};
  RetryState retry;
  int tries = 0;
  auto try_lock = [&] { return ++tries > 3; };  // free at the fourth try
  while (!try_lock()) WaitForLock(retry, clock);
  EXPECT_EQ(retry.retry_count, 3);
  EXPECT_EQ(clock.slept(), 9);
  EXPECT_EQ(clock.Now().second, 9);
}

TEST(Fault, TheFiftyFirstLockRetryOfARunIsFatal) {
  FixedClock clock{DateTime{2026, 1, 1, 0, 0, 0}};
  RetryState retry;
  for (int i = 0; i < 50; ++i) WaitForLock(retry, clock);
  EXPECT_EQ(clock.slept(), 150);
  try {
    WaitForLock(retry, clock);
    FAIL() << "the 51st retry must be fatal";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kPermissionDenied);
  }
  // Still 150: the refused call threw without sleeping.
  EXPECT_EQ(clock.slept(), 150);
}

TEST(Fault, LinkErrorsShareTheRunsRetryCount) {
  RetryState retry;
  for (int i = 0; i < 10; ++i) AbsorbLinkError(retry, "write");
  EXPECT_EQ(retry.retry_count, 10);
  EXPECT_EQ(retry.expected_error, 1);
  EXPECT_THROW(AbsorbLinkError(retry, "write"), RunTimeError);

  FixedClock clock{DateTime{2026, 1, 1, 0, 0, 0}};
  RetryState after_locks;
  // Lock waits alone bring the count to the link limit of 10, so the first link error throws.
  for (int i = 0; i < 10; ++i) WaitForLock(after_locks, clock);
  try {
    AbsorbLinkError(after_locks, "read");
    FAIL() << "ten lock retries leave no room for a link error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number(), kCommPortError);
  }
}

}  // namespace
}  // namespace dh
