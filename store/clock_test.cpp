#include "store/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace dh {
namespace {

TEST(WaitInKernel, TheClocksSignalEndsABlockedCallOnceTheTimeIsUp) {
  SystemClock clock;
  int calls = 0;
  EXPECT_TRUE(clock.WaitInKernel(5, [&] { return ++calls > 0; }));
  EXPECT_EQ(calls, 1);

  // The call blocks only after the first signal has come and gone: a later
  // one still ends it.
  calls = 0;
  EXPECT_FALSE(clock.WaitInKernel(0.01, [&] {
    ++calls;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) {
    }
    ::pause();
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

TEST(DayNumber, CountsDaysFromTheFirstOfJanuaryOfTheStartYear) {
  struct Case {
    int start_year;
    DateTime today;
    int day;
  } cases[] = {
      {89, {1992, 3, 1}, 61 + 3 * 365},  // 92 is a leap year
      {88, {1990, 1, 1}, 1 + 366 + 365},
      {99, {2000, 1, 1}, 366},           // the century turned: 00 counts as 100
      {26, {2026, 1, 1}, 1},
      {26, {2026, 3, 5}, 64},
      {24, {2024, 12, 31}, 366},
      {26, {2026, 12, 31}, 365},
      {96, {2001, 3, 1}, 60 + 366 + 365 + 365 + 365 + 366},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DayNumber(c.today, c.start_year), c.day)
        << c.today.year << "-" << c.today.month << "-" << c.today.day << " from " << c.start_year;
  }
}

TEST(Clock, LogTextsAndMinuteOfDay) {
  const DateTime t{2026, 3, 5, 9, 7, 3};
  EXPECT_EQ(TimeText(t), "09:07:03");
  EXPECT_EQ(DateText(t), "03-05-2026");
  EXPECT_EQ(MinuteOfDay(t), 547);
  EXPECT_EQ(MinuteOfDay(DateTime{2026, 1, 1, 23, 59, 59}), 1439);
}

TEST(Clock, FixedClockMovesOnOnlyBySleeping) {
  DateTime start;
  ASSERT_TRUE(ParseDateTime("2026-12-31 23:59:58", start));
  FixedClock clock(start);
  clock.Sleep(3);
  const DateTime t = clock.Now();
  EXPECT_EQ(DateText(t) + " " + TimeText(t), "01-01-2027 00:00:01");
  for (const char* bad : {"2026-02-30 10:00:00", "2026-13-01 10:00:00", "2026-01-01 10:00", "2026-01-01 10:00:00x"}) {
    EXPECT_FALSE(ParseDateTime(bad, start)) << bad;
  }
}

}  // namespace
}  // namespace dh
