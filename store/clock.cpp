/*
 * Supplies the time to the rest of the program and turns dates into text, minutes and day numbers.
 * The fixed clock keeps one count of seconds, made from its starting date by EpochSeconds and
 * turned back into a date on each reading. Its sleeps and its timed-out waits both go through
 * MoveOn, the one place that changes the count. ParseDateTime checks the starting date before a
 * fixed clock is built from the environment.
 */
#include "store/clock.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "store/fault.h"
#include "store/lock_wait.h"
#include "store/raw_record.h"

namespace dh {
namespace {

namespace chrono = std::chrono;

chrono::year_month_day Date(const DateTime& t) {
  return chrono::year{t.year} / t.month / t.day;
}

// Takes the fields as they stand, with no time zone, so each day has 86400 seconds and FromEpoch
// gives the same fields back.
long long EpochSeconds(const DateTime& t) {
  const chrono::sys_seconds at = chrono::sys_days{Date(t)} + chrono::hours{t.hour} + chrono::minutes{t.minute} +
                                 chrono::seconds{t.second};
  return at.time_since_epoch().count();
}

DateTime FromEpoch(long long s) {
  const chrono::sys_seconds at{chrono::seconds{s}};
  // Rounding down, not toward zero, keeps the time of day from going negative before 1970: -1
  // becomes 1969-12-31 23:59:59.
  const chrono::sys_days day = chrono::floor<chrono::days>(at);
  const chrono::year_month_day date{day};
  const chrono::hh_mm_ss time{at - day};
  DateTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(time.hours().count());
  t.minute = static_cast<int>(time.minutes().count());
  t.second = static_cast<int>(time.seconds().count());
  return t;
}

}  // namespace

DateTime SystemClock::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void SystemClock::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool SystemClock::WaitInKernel(double seconds, const std::function<bool()>& wait) {
  return WaitInKernelFor(seconds, wait);
}

FixedClock::FixedClock(DateTime start) : epoch_seconds_(EpochSeconds(start)) {}

DateTime FixedClock::Now() { return FromEpoch(epoch_seconds_); }

void FixedClock::Sleep(double seconds) { MoveOn(seconds); }

// Whole seconds go to the count and the rest is carried, so short sleeps add up: two of 0.6 move
// the clock by one second and leave 0.2.
void FixedClock::MoveOn(double seconds) {
  if (seconds <= 0) return;
  slept_ += seconds;
  fraction_ += seconds;
  const auto whole = static_cast<long long>(fraction_);
  epoch_seconds_ += whole;
  fraction_ -= static_cast<double>(whole);
}

bool FixedClock::WaitInKernel(double seconds, const std::function<bool()>& wait) {
  // A wait that succeeds leaves the clock where it was.
  if (WaitInKernelFor(kRealWaitSeconds, wait)) return true;
  MoveOn(seconds);
  return false;
}

bool ParseDateTime(const std::string& text, DateTime& out) {
  DateTime t;
  char tail = 0;
  // The last %c catches trailing text: one more character makes seven conversions, a missing field
  // fewer than six, and both are refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &tail) != 6) {
    return false;
  }
  // The field widths keep month and day within two digits, which the
  // calendar's types hold whole.
  if (t.year < 1900 || t.year > 9999 || !Date(t).ok() || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59) {
    return false;
  }
  // Written only here, so a refused text leaves the caller's value as it was.
  out = t;
  return true;
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
  const char* now = std::getenv("DRIFTHAUL_NOW");
  // A variable set to nothing counts as unset.
  if (now == nullptr || *now == '\0') return std::make_unique<SystemClock>();
  DateTime start;
  if (!ParseDateTime(now, start)) {
    throw std::invalid_argument(std::string("DRIFTHAUL_NOW is not \"YYYY-MM-DD HH:MM:SS\": ") + now);
  }
  return std::make_unique<FixedClock>(start);
}

std::string TimeText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

std::string DateText(const DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string StampText(const DateTime& t) { return TimeText(t) + " " + DateText(t); }

int DayNumber(const DateTime& today, int start_year) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int y = today.year % 100;
  // The month indexes the table, so it must be 1 to 12.
  int day = today.day + kBefore[today.month - 1];
  if (today.month > 2 && y % 4 == 0) ++day;
  // Two-digit years wrap here: from 96, 1 March 2001 is day 60 of year 1, which becomes 101, and
  // the loop adds years 96 to 100, giving 1887.
  if (start_year > y) y += 100;
  for (int z = start_year; z < y; ++z) day += z % 4 == 0 ? 366 : 365;
  // Day numbers are kept in 16-bit fields: a date beyond the last one the
  // universe can keep (some 89 years on, or a clock set before its start
  // year, which counts as a century on) is refused before anything uses it.
  if (!FitsInt(day)) throw RunTimeError(kOverflow, "Overflow");
  return day;
}

int MinuteOfDay(const DateTime& t) { return t.hour * 60 + t.minute; }

}  // namespace dh
