#pragma once
// The game's clock: date, time of day, sleeping, and waits in the kernel.
// Real runs use the system clock; DRIFTHAUL_NOW="YYYY-MM-DD HH:MM:SS" gives a
// clock that starts at that instant and whose sleeps return at once, moving
// the clock on instead.
#include <functional>
#include <memory>
#include <string>

namespace dh {

struct DateTime {
  int year = 2000;  // four digits
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  virtual void Sleep(double seconds) = 0;
  // Calls `wait`, one call that blocks in the kernel (a lock wait), again and
  // again until it returns true or `seconds` of this clock have passed; a
  // signal for this thread interrupts it then, and it returns false. Returns
  // whether `wait` finished in time.
  virtual bool WaitInKernel(double seconds, const std::function<bool()>& wait) = 0;
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
  void Sleep(double seconds) override;
  bool WaitInKernel(double seconds, const std::function<bool()>& wait) override;
};

// Starts at a given instant; Sleep advances it without waiting. A wait in the
// kernel lasts at most kRealWaitSeconds of real time, and one that runs out
// advances the clock by the whole wait: other processes still free their
// locks in real time, and a lock that is never freed spends a run's retries
// within about a second.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime start);
  DateTime Now() override;
  void Sleep(double seconds) override;
  bool WaitInKernel(double seconds, const std::function<bool()>& wait) override;
  static constexpr double kRealWaitSeconds = 0.02;
  void Advance(double seconds) { Sleep(seconds); }
  // The time slept and waited in the kernel.
  double slept() const { return slept_; }

 private:
  void MoveOn(double seconds);
  long long epoch_seconds_;  // seconds since 1970-01-01 00:00:00
  double fraction_ = 0;
  double slept_ = 0;
};

// Parses "YYYY-MM-DD HH:MM:SS"; returns false on anything else.
bool ParseDateTime(const std::string& text, DateTime& out);

// The clock for this run: a FixedClock when DRIFTHAUL_NOW is set (a bad value
// is an error, reported by throwing std::invalid_argument), else SystemClock.
std::unique_ptr<Clock> MakeClockFromEnvironment();

// "hh:mm:ss" and "mm-dd-yyyy", as log lines show them.
std::string TimeText(const DateTime& t);
std::string DateText(const DateTime& t);
// "hh:mm:ss mm-dd-yyyy", the start of a sysop log line.
std::string StampText(const DateTime& t);

// Day number counted from 1 January of start_year (two digits), day 1.
// Throws an "Overflow" fault for a day past 32767, which no record can hold.
int DayNumber(const DateTime& today, int start_year);
// Minute of the day, 0 ... 1439.
int MinuteOfDay(const DateTime& t);

}  // namespace dh
