#pragma once
// Run-time faults: a failing file or link operation throws RunTimeError with
// the game's error number and the source line of the failing statement.
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

namespace dh {

enum ErrorNumber : int {
  kTypeMismatch = 13,
  kInternalError = 51,
  kFileNotFound = 53,
  kCommPortError = 57,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kPermissionDenied = 70,
};

class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int number, std::string detail,
               std::source_location where = std::source_location::current());
  int number() const { return number_; }
  int line() const { return static_cast<int>(where_.line()); }
  const std::source_location& where() const { return where_; }

 private:
  int number_;
  std::source_location where_;
};

// Maps an errno value from a failed file call to the game's error number.
int ErrorNumberFromErrno(int err);

class Clock;
class UndoJournal;

// Retries shared by one whole run: the count of absorbed faults and locked
// files (at most 50, each after a 3-second wait). The count is never reset.
// Every file of the run is opened with it, so it also carries the run's
// undo journal while one is open (store/undo_journal.h).
struct RetryState {
  int retry_count = 0;
  int expected_error = 0;
  UndoJournal* journal = nullptr;
  // The guards the run holds, innermost last (store/guards.h), for the
  // debug builds' check of their nesting order.
  std::vector<int> held_guards;
};

constexpr int kMaxLockRetries = 50;
constexpr int kMaxLinkRetries = 10;
constexpr int kRetryWaitSeconds = 3;

// A lock another node holds: waits 3 seconds and returns (the caller tries
// again), or throws "Permission denied" once the run's 50 retries are spent.
void WaitForLock(RetryState& retry, Clock& clock,
                 std::source_location where = std::source_location::current());

// An I/O error on the caller's link, which the kit expects in its own
// operations: absorbed (the caller skips the operation) while fewer than 10
// retries are counted in the run, else "Comm Port I/O Error".
void AbsorbLinkError(RetryState& retry, const std::string& detail,
                     std::source_location where = std::source_location::current());

}  // namespace dh
