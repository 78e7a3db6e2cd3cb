#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/clock.h"
#include "store/undo_journal.h"

namespace dh {

RecordFile::RecordFile(std::string path, int record_size, RetryState& retry, Clock& clock, bool create)
    : path_(std::move(path)), record_size_(record_size), retry_(retry), clock_(clock) {
  const int flags = create ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDWR;
  fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0664);
  if (fd_ < 0) {
    const int err = errno;
    throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": " + std::strerror(err));
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

long long RecordFile::Offset(int n, std::source_location where) const {
  if (n <= 0) throw RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(n), where);
  return static_cast<long long>(n - 1) * record_size_;
}

bool RecordFile::TryLockRange(long long offset, long long length, Lock kind) {
  struct flock fl {};
  fl.l_type = kind == Lock::kShared ? F_RDLCK : kind == Lock::kExclusive ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;
  for (;;) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    const int err = errno;
    throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": lock: " + std::strerror(err));
  }
}

void RecordFile::LockRange(long long offset, long long length, Lock kind) {
  // A short spin first: most locks are held for a single record write.
  for (int spin = 0; spin < 200; ++spin) {
    if (TryLockRange(offset, length, kind)) return;
    ::usleep(1000);
  }
  while (!TryLockRange(offset, length, kind)) WaitForLock(retry_, clock_);
}

RecordFile::Bytes RecordFile::ReadAt(long long offset) {
  Bytes out(record_size_, 0);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, offset + static_cast<long long>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": read: " + std::strerror(err));
    }
    if (got == 0) break;  // past the end: the rest stays 0
    done += static_cast<std::size_t>(got);
  }
  return out;
}

void RecordFile::WriteAt(long long offset, const Bytes& record) {
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t put =
        ::pwrite(fd_, record.data() + done, record.size() - done, offset + static_cast<long long>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": write: " + std::strerror(err));
    }
    done += static_cast<std::size_t>(put);
  }
}

RecordFile::Bytes RecordFile::Read(int n) {
  const long long offset = Offset(n, std::source_location::current());
  LockRange(offset, record_size_, Lock::kShared);
  Bytes out;
  try {
    out = ReadAt(offset);
  } catch (...) {
    TryLockRange(offset, record_size_, Lock::kNone);
    throw;
  }
  TryLockRange(offset, record_size_, Lock::kNone);
  return out;
}

void RecordFile::Write(int n, const Bytes& record) {
  const long long offset = Offset(n, std::source_location::current());
  LockRange(offset, record_size_, Lock::kExclusive);
  try {
    if (retry_.journal != nullptr) retry_.journal->RecordChange(path_, record_size_, n, ReadAt(offset), record);
    WriteAt(offset, record);
  } catch (...) {
    TryLockRange(offset, record_size_, Lock::kNone);
    throw;
  }
  TryLockRange(offset, record_size_, Lock::kNone);
}

void RecordFile::Update(int n, const std::function<void(Bytes&)>& change) {
  const long long offset = Offset(n, std::source_location::current());
  LockRange(offset, record_size_, Lock::kExclusive);
  try {
    Bytes record = ReadAt(offset);
    const Bytes before = retry_.journal != nullptr ? record : Bytes{};
    change(record);
    if (retry_.journal != nullptr) retry_.journal->RecordChange(path_, record_size_, n, before, record);
    WriteAt(offset, record);
  } catch (...) {
    TryLockRange(offset, record_size_, Lock::kNone);
    throw;
  }
  TryLockRange(offset, record_size_, Lock::kNone);
}

int RecordFile::Count() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<int>(st.st_size / record_size_);
}

RecordFile::Guard::Guard(RecordFile& file, int id)
    : file_(file), offset_(kGuardBase + id) {
  file_.LockRange(offset_, 1, Lock::kExclusive);
}

RecordFile::Guard::~Guard() { file_.TryLockRange(offset_, 1, Lock::kNone); }

bool RecordFile::TryGuard(int id) { return TryLockRange(kGuardBase + id, 1, Lock::kExclusive); }

void RecordFile::ReleaseGuard(int id) { TryLockRange(kGuardBase + id, 1, Lock::kNone); }

}  // namespace dh
