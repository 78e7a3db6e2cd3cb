/*
 * Reads and writes fixed-size records by number, with a byte-range lock around each access.
 * Single-record reads and updates run through the range versions. A change takes the path lock,
 * read, change, journal, write, unlock, and a failure on the way releases the lock before the
 * exception goes on. Guards use the same locks on single bytes from kGuardBase on, to protect
 * longer sequences of steps.
 */
#include "store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "store/clock.h"
#include "store/undo_journal.h"

namespace dh {

RecordFile::RecordFile(std::string path, int record_size, RetryState& retry, Clock& clock, bool create)
    : path_(std::move(path)), record_size_(record_size), retry_(retry), clock_(clock) {
  // With create, an existing file is emptied; without it, the file must already exist.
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
  // Records count from 1, so with 80-byte records number 3 starts at byte 160. The multiplication
  // is done in long long, so high record numbers do not overflow int.
  if (n <= 0) throw RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(n), where);
  return static_cast<long long>(n - 1) * record_size_;
}

bool RecordFile::TryLockRange(long long offset, long long length, Lock kind) {
  struct flock fl {};
  fl.l_type = kind == Lock::kShared ? F_RDLCK : kind == Lock::kExclusive ? F_WRLCK : F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  // The open-file-description lock commands require a process id of 0.
  fl.l_pid = 0;
  for (;;) {
    // Such a lock belongs to this open of the file, not to the process. Two RecordFile objects on
    // one file therefore exclude each other, while a second lock through the same object succeeds
    // at once.
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    // Another holder has a conflicting lock; this is the one outcome reported as false instead of
    // thrown.
    if (errno == EAGAIN || errno == EACCES) return false;
    const int err = errno;
    throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": lock: " + std::strerror(err));
  }
}

void RecordFile::LockRange(long long offset, long long length, Lock kind) {
  // A short spin first: most locks are held for a single record write.
  for (int spin = 0; spin < 200; ++spin) {
    // Up to 200 tries with a pause of 1 ms each make about 0.2 seconds before WaitForLock takes
    // over.
    if (TryLockRange(offset, length, kind)) return;
    ::usleep(1000);
  }
  while (!TryLockRange(offset, length, kind)) WaitForLock(retry_, clock_);
}

// Returns how many bytes were read. The loop is needed because pread may deliver less than asked
// for; a result below the full size means the end of the file was reached.
std::size_t RecordFile::ReadUpTo(long long offset, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t got = ::pread(fd_, into.data() + done, into.size() - done, offset + static_cast<long long>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": read: " + std::strerror(err));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void RecordFile::ReadAt(long long offset, std::span<std::uint8_t> into) {
  const std::size_t done = ReadUpTo(offset, into);
  if (done < into.size()) {
    // Names the first record that is not complete: reading records 2 and 3 of 10 bytes from a
    // 25-byte file stops after 15 bytes, and (10 + 15) / 10 + 1 = 3.
    const long long n = (offset + static_cast<long long>(done)) / record_size_ + 1;
    throw RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(n) + " is past the end of the file");
  }
}

// Bytes past the end of the file stay zero, so a record about to be appended has an old content
// for the journal instead of raising an error.
RecordFile::Bytes RecordFile::HeldAt(long long offset) {
  Bytes held(static_cast<std::size_t>(record_size_), 0);
  ReadUpTo(offset, held);
  return held;
}

RecordFile::Bytes RecordFile::ReadAt(long long offset, long long length) {
  Bytes out(static_cast<std::size_t>(length), 0);
  ReadAt(offset, out);
  return out;
}

void RecordFile::WriteAt(long long offset, const std::uint8_t* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    // pwrite may store only part of the bytes, so the loop goes on from there. Writing past the
    // end extends the file, which is how new records are added.
    const ssize_t put = ::pwrite(fd_, bytes + done, length - done, offset + static_cast<long long>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": write: " + std::strerror(err));
    }
    done += static_cast<std::size_t>(put);
  }
}

RecordFile::Bytes RecordFile::Read(int n) { return ReadRange(n, n); }

// The record must be record_size_ bytes long, since the lock covers just that much.
void RecordFile::Write(int n, const Bytes& record) {
  const long long offset = Offset(n, std::source_location::current());
  LockRange(offset, record_size_, Lock::kExclusive);
  try {
    // Recorded before the write, so the file is still untouched if the journal throws. The old
    // bytes are read only when a journal is in use.
    if (retry_.journal != nullptr) retry_.journal->RecordChanges(path_, record_size_, n, HeldAt(offset), record);
    WriteAt(offset, record.data(), record.size());
  } catch (...) {
    Unlock(offset, record_size_);
    throw;
  }
  Unlock(offset, record_size_);
}

void RecordFile::Update(int n, const std::function<void(Bytes&)>& change) {
  UpdateRange(n, n, [&](int, Bytes& record) { change(record); });
}

RecordFile::Bytes RecordFile::ReadRange(int first, int last) {
  Bytes out(last < first ? 0 : static_cast<std::size_t>(last - first + 1) * record_size_);
  ReadRange(first, last, out);
  return out;
}

void RecordFile::ReadRange(int first, int last, std::span<std::uint8_t> into) {
  // The first number is checked even for an empty range, so a first of 0 throws whatever last is.
  const long long offset = Offset(first, std::source_location::current());
  if (last < first) return;
  const long long length = static_cast<long long>(last - first + 1) * record_size_;
  if (static_cast<long long>(into.size()) != length) throw std::logic_error(path_ + ": no room for a range read");
  // A shared lock lets other readers in but keeps writers out of the whole range, so the records
  // read belong together.
  LockRange(offset, length, Lock::kShared);
  try {
    ReadAt(offset, into);
  } catch (...) {
    Unlock(offset, length);
    throw;
  }
  Unlock(offset, length);
}

// change gets the number of a lot's first record and the bytes of the entire lot, not of one
// record. It must not access these records through the same object, because the inner unlock would
// release the range held here.
void RecordFile::UpdateRange(int first, int last, const std::function<void(int, Bytes&)>& change) {
  const long long offset = Offset(first, std::source_location::current());
  if (last < first) return;
  const long long length = static_cast<long long>(last - first + 1) * record_size_;
  const std::size_t size = static_cast<std::size_t>(record_size_);
  // A record larger than kLotBytes still makes a lot of one, so the loop always advances.
  const int per_lot = std::max(1, static_cast<int>(kLotBytes / size));
  // The lock spans all lots, so no other locked access sees a range that is half updated.
  LockRange(offset, length, Lock::kExclusive);
  try {
    Bytes records, before;
    for (int lot = first; lot <= last; lot += per_lot) {
      const long long lot_offset = offset + static_cast<long long>(lot - first) * record_size_;
      // The last lot may be shorter: with 4 records per lot, records 1 to 10 are handled as 1-4,
      // 5-8 and 9-10.
      records.resize(static_cast<std::size_t>(std::min(last - lot + 1, per_lot)) * size);
      ReadAt(lot_offset, records);
      before = records;
      change(lot, records);
      if (records.size() != before.size()) throw std::logic_error(path_ + ": a range update changed its length");
      if (retry_.journal != nullptr) retry_.journal->RecordChanges(path_, record_size_, lot, before, records);
      // The lot's changed records go out in one write, from the first to the
      // last, with the records between them as they were read under this
      // lock: a write of its own for each would cost far more.
      std::size_t from = records.size(), to = 0;
      // If records 2 and 4 of a lot of 10-byte records changed, from becomes 10 and to becomes 40,
      // and 30 bytes are written.
      for (std::size_t at = 0; at < records.size(); at += size) {
        if (std::memcmp(records.data() + at, before.data() + at, size) == 0) continue;
        from = std::min(from, at);
        to = at + size;
      }
      // In an unchanged lot from keeps the lot's size and to stays 0, so nothing is written.
      if (from < to) WriteAt(lot_offset + static_cast<long long>(from), records.data() + from, to - from);
    }
  } catch (...) {
    Unlock(offset, length);
    throw;
  }
  Unlock(offset, length);
}

int RecordFile::Count() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  // The division drops an incomplete record at the end of the file.
  return static_cast<int>(st.st_size / record_size_);
}

void RecordFile::UpdateBoth(int a, int b, const std::function<void(Bytes&, Bytes&)>& change) {
  // With one record given twice, the second write would overwrite the first.
  if (a == b) throw RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(a) + " twice");
  const long long offset_a = Offset(a, std::source_location::current());
  const long long offset_b = Offset(b, std::source_location::current());
  // The lower offset is locked first whatever the order of a and b, so calls for (2, 5) and (5, 2)
  // cannot each hold one record and wait for the other.
  const long long first = std::min(offset_a, offset_b), second = std::max(offset_a, offset_b);
  LockRange(first, record_size_, Lock::kExclusive);
  try {
    LockRange(second, record_size_, Lock::kExclusive);
  } catch (...) {
    Unlock(first, record_size_);
    throw;
  }
  auto unlock = [&] {
    Unlock(second, record_size_);
    Unlock(first, record_size_);
  };
  try {
    Bytes record_a = ReadAt(offset_a, record_size_), record_b = ReadAt(offset_b, record_size_);
    const Bytes before_a = record_a, before_b = record_b;
    change(record_a, record_b);
    // Both changes reach the journal before either record is written, so a journal failure leaves
    // the two records as they were.
    if (retry_.journal != nullptr) {
      retry_.journal->RecordChanges(path_, record_size_, a, before_a, record_a);
      retry_.journal->RecordChanges(path_, record_size_, b, before_b, record_b);
    }
    WriteAt(offset_a, record_a.data(), record_a.size());
    WriteAt(offset_b, record_b.data(), record_b.size());
  } catch (...) {
    unlock();
    throw;
  }
  unlock();
}

RecordFile::Guard::Guard(RecordFile& file, dh::Guard guard, const std::function<void()>& on_wait)
    : file_(file), guard_(guard), offset_(kGuardBase + GuardByte(guard)) {
  std::vector<int>& held = file_.retry_.held_guards;
  // Guards must be taken in ascending order. The list sits in the RetryState, so the check covers
  // all files that share it, in builds where assert is active.
  assert((held.empty() || held.back() < guard) && "guards taken out of their nesting order");
  // One attempt is made first, so that on_wait runs only if the guard is busy, and once, before
  // the waiting starts.
  if (!file_.TryLockRange(offset_, 1, Lock::kExclusive)) {
    if (on_wait) on_wait();
    file_.LockRange(offset_, 1, Lock::kExclusive);
  }
  // Listed only once the lock is held; if locking throws, the destructor does not run and no entry
  // is left over.
  held.push_back(guard);
}

RecordFile::Guard::~Guard() {
  file_.Unlock(offset_, 1);
  std::vector<int>& held = file_.retry_.held_guards;
  // The entry is searched for rather than popped, so guards may be released in any order.
  held.erase(std::find(held.begin(), held.end(), guard_));
}

}  // namespace dh
