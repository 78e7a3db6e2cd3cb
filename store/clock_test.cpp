#include "store/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "store/fault.h"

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

// A record keeps a day number in 16 bits: a universe lasts until day 32767,
// 17 September 2115 for one begun in 2026, and a clock set back before its
// start year reads a century on, past that day.
TEST(DayNumber, RefusesADayNoRecordCanHold) {
  EXPECT_EQ(DayNumber({2115, 9, 17}, 26), 32767);
  const struct {
    int start_year;
    DateTime today;
  } refused[] = {{26, {2115, 9, 18}}, {26, {2025, 12, 31}}, {27, {2026, 3, 5}}};
  for (const auto& c : refused) {
    try {
      DayNumber(c.today, c.start_year);
      ADD_FAILURE() << StampText(c.today) << " from " << c.start_year << " was given a day number";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number(), kOverflow) << StampText(c.today);
    }
  }
}

// The Gregorian calendar written out for the walk below.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string ParseText(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 23:59:30", year, month, day);
  return buf;
}

// Day by day from 1896 to 2404 (1900 and 2100 are no leap years, 2000 is):
// the clock names each date, ParseDateTime takes each date from 1900 on and
// no day past a month's end, and the day numbers of two universes count the
// days walked up to day 32767, the last a record holds, and refuse every
// later one.
TEST(Calendar, EveryDayFrom1896To2404) {
  FixedClock clock(DateTime{1896, 1, 1, 23, 59, 30});
  DateTime want{1896, 1, 1, 23, 59, 30};
  int since_1996 = 0, since_2001 = 0;
  const auto expect_day = [](const DateTime& t, int start_year, int day) {
    if (day <= 32767) {
      EXPECT_EQ(DayNumber(t, start_year), day) << StampText(t);
    } else {
      EXPECT_THROW(DayNumber(t, start_year), RunTimeError) << StampText(t);
    }
  };
  while (want.year <= 2404) {
    const DateTime t = clock.Now();
    ASSERT_EQ(StampText(t), StampText(want)) << want.year;
    ASSERT_EQ(t.year, want.year);

    DateTime parsed;
    const bool taken = ParseDateTime(ParseText(want.year, want.month, want.day), parsed);
    ASSERT_EQ(taken, want.year >= 1900) << StampText(want);
    if (taken) {
      ASSERT_EQ(StampText(parsed), StampText(want));
    }
    const bool last_of_month = want.day == DaysInMonth(want.year, want.month);
    if (last_of_month) {
      ASSERT_FALSE(ParseDateTime(ParseText(want.year, want.month, want.day + 1), parsed)) << StampText(want);
    }

    if (want.year >= 1996 && want.year <= 2095) expect_day(t, 96, ++since_1996);
    if (want.year >= 2001 && want.year <= 2100) expect_day(t, 1, ++since_2001);

    clock.Sleep(24 * 60 * 60);
    if (!last_of_month) {
      ++want.day;
    } else if (want.month < 12) {
      want.day = 1;
      ++want.month;
    } else {
      want = DateTime{want.year + 1, 1, 1, 23, 59, 30};
    }
  }
  EXPECT_EQ(since_1996, 36525);
}

TEST(Clock, LogTextsAndMinuteOfDay) {
  const DateTime t{2026, 3, 5, 9, 7, 3};
  EXPECT_EQ(TimeText(t), "09:07:03");
  // The month comes before the day.
  EXPECT_EQ(DateText(t), "03-05-2026");
  // 9 * 60 + 7; the seconds are dropped.
  EXPECT_EQ(MinuteOfDay(t), 547);
  EXPECT_EQ(MinuteOfDay(DateTime{2026, 1, 1, 23, 59, 59}), 1439);
}

TEST(Clock, FixedClockMovesOnOnlyBySleeping) {
  DateTime start;
  ASSERT_TRUE(ParseDateTime("2026-12-31 23:59:58", start));
  FixedClock clock(start);
  // Three seconds from 23:59:58 carry through minute, hour, day, month and year.
  clock.Sleep(3);
  const DateTime t = clock.Now();
  EXPECT_EQ(DateText(t) + " " + TimeText(t), "01-01-2027 00:00:01");
  // In turn: a day the month lacks, a month past 12, missing seconds, and a trailing character.
  for (const char* bad : {"2026-02-30 10:00:00", "2026-13-01 10:00:00", "2026-01-01 10:00", "2026-01-01 10:00:00x"}) {
    EXPECT_FALSE(ParseDateTime(bad, start)) << bad;
  }
}

}  // namespace
}  // namespace dh
