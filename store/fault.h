#pragma once
// Run-time faults: a failing file or link operation throws RunTimeError with
// the game's error number and the source line of the failing statement.
#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <vector>

namespace dh {

enum ErrorNumber : int {
  kOverflow = 6,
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

// A lock the run holds: a guard (store/guards.h), or records first ... last
// of the file with the given device and inode.
struct HeldLock {
  int guard = -1;  // -1: records
  unsigned long long device = 0, inode = 0;
  int first = 0, last = 0;
  const std::string* path = nullptr;  // the file's name, for a report
  bool operator==(const HeldLock&) const = default;
};

// Retries shared by one whole run: the count of absorbed faults and locked
// files (at most 50, each a 3-second try that ran out). The count is never
// reset. Every file of the run is opened with it, so it also carries the
// run's undo journal while one is open (store/undo_journal.h) and the locks
// the run holds, for the check of their order (RecordFile::Lock).
struct RetryState {
  int retry_count = 0;
  int expected_error = 0;
  UndoJournal* journal = nullptr;
  std::vector<HeldLock> held_locks;
};

constexpr int kMaxLockRetries = 50;
constexpr int kMaxLinkRetries = 10;
constexpr int kRetryWaitSeconds = 3;

// A lock another node holds: `wait`, one call that blocks in the kernel
// until the lock is granted (false when a signal interrupted it), is tried
// for up to 3 seconds of the clock at a time until it is granted. Each try
// that runs out counts as a retry; once the run's 50 are spent, the lock
// still busy throws "Permission denied" without waiting again.
void WaitForLock(RetryState& retry, Clock& clock, const std::function<bool()>& wait,
                 std::source_location where = std::source_location::current());

// An I/O error on the caller's link, which the kit expects in its own
// operations: absorbed (the caller skips the operation) while fewer than 10
// retries are counted in the run, else "Comm Port I/O Error".
void AbsorbLinkError(RetryState& retry, const std::string& detail,
                     std::source_location where = std::source_location::current());

}  // namespace dh
