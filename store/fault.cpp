#include "store/fault.h"

#include <cerrno>

#include "store/clock.h"

namespace dh {

RunTimeError::RunTimeError(int number, std::string detail, std::source_location where)
    : std::runtime_error(std::move(detail)), number_(number), where_(where) {}

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case EIO:
      return kCommPortError;
    case EAGAIN:
    case EACCES:
    case EPERM:
      return kPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ENOTDIR:
      return kBadFileName;
    default:
      return 75;  // path/file access error
  }
}

void WaitForLock(RetryState& retry, Clock& clock, const std::function<bool()>& wait, std::source_location where) {
  retry.expected_error = kPermissionDenied;
  for (;;) {
    // The fiftieth retry is the run's last: with them spent, a lock found
    // busy is fatal at once, without another wait.
    if (retry.retry_count >= kMaxLockRetries) {
      throw RunTimeError(kPermissionDenied, "record locked by another node", where);
    }
    if (clock.WaitInKernel(kRetryWaitSeconds, wait)) return;
    ++retry.retry_count;
  }
}

void AbsorbLinkError(RetryState& retry, const std::string& detail, std::source_location where) {
  retry.expected_error = kCommPortError;
  if (retry.retry_count >= kMaxLinkRetries) throw RunTimeError(kCommPortError, detail, where);
  ++retry.retry_count;
  // Reached only when the error is absorbed; a throw leaves kCommPortError here.
  retry.expected_error = 1;
}

}  // namespace dh
