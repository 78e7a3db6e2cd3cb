#include "store/clock.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "store/lock_wait.h"

namespace dh {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

DateTime FromEpoch(long long s) {
  long long days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  long long rem = s - days * 86400;
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  DateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem / 60 % 60);
  t.second = static_cast<int>(rem % 60);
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

FixedClock::FixedClock(DateTime start)
    : epoch_seconds_(DaysFromCivil(start.year, start.month, start.day) * 86400 + start.hour * 3600 +
                     start.minute * 60 + start.second) {}

DateTime FixedClock::Now() { return FromEpoch(epoch_seconds_); }

void FixedClock::Sleep(double seconds) { MoveOn(seconds); }

void FixedClock::MoveOn(double seconds) {
  if (seconds <= 0) return;
  slept_ += seconds;
  fraction_ += seconds;
  const auto whole = static_cast<long long>(fraction_);
  epoch_seconds_ += whole;
  fraction_ -= static_cast<double>(whole);
}

bool FixedClock::WaitInKernel(double seconds, const std::function<bool()>& wait) {
  if (WaitInKernelFor(kRealWaitSeconds, wait)) return true;
  MoveOn(seconds);
  return false;
}

bool ParseDateTime(const std::string& text, DateTime& out) {
  DateTime t;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &tail) != 6) {
    return false;
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1900 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > kDays[t.month - 1] || t.hour > 23 || t.minute > 59 || t.second > 59 || t.hour < 0 ||
      t.minute < 0 || t.second < 0) {
    return false;
  }
  if (FromEpoch(DaysFromCivil(t.year, t.month, t.day) * 86400).day != t.day) return false;
  out = t;
  return true;
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
  const char* now = std::getenv("DRIFTHAUL_NOW");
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
  int day = today.day + kBefore[today.month - 1];
  if (today.month > 2 && y % 4 == 0) ++day;
  if (start_year > y) y += 100;
  for (int z = start_year; z < y; ++z) day += z % 4 == 0 ? 366 : 365;
  return day;
}

int MinuteOfDay(const DateTime& t) { return t.hour * 60 + t.minute; }

}  // namespace dh
