/*
 * Reads and changes fixed-size records of a file that several processes may have open. A public
 * call checks its record numbers, takes a Lock on the bytes concerned, then reads through a shared
 * memory map or writes with pwrite. The RetryState passed in holds the list of held locks, against
 * which a new lock is checked for order, and perhaps a journal, which is told the old and new
 * bytes before a change is written. Locks must be released before their RecordFile goes away,
 * since they use its descriptor and path.
 */
#include "store/record_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "store/clock.h"
#include "store/undo_journal.h"

namespace dh {

namespace {

std::string Named(const HeldLock& lock) {
  if (lock.guard >= 0) return "guard " + std::to_string(lock.guard) + " of " + *lock.path;
  const std::string records = lock.first == lock.last ? "record " + std::to_string(lock.first)
                                                      : "records " + std::to_string(lock.first) + "-" +
                                                            std::to_string(lock.last);
  return records + " of " + *lock.path;
}

// Why taking `taking` while `held` is held breaks the order of locks, or
// nullptr when it keeps it.
const char* Breach(const HeldLock& held, const HeldLock& taking) {
  // Guards come before records, whatever file either belongs to, and a guard already held cannot
  // be taken again. Runs that keep one order cannot each wait for a lock the other holds.
  if (taking.guard >= 0) {
    if (held.guard < 0) return "no guard is taken while a record is locked";
    if (held.guard >= taking.guard) return "guards nest only in the order of their list";
  } else if (held.guard < 0 && held.device == taking.device && held.inode == taking.inode &&
             held.last >= taking.first) {
    return "the records of a file are locked in ascending order";
  }
  return nullptr;
}

}  // namespace

RecordFile::RecordFile(std::string path, int record_size, RetryState& retry, Clock& clock, bool create)
    : path_(std::move(path)), record_size_(record_size), retry_(retry), clock_(clock) {
  // Creating also empties a file that already exists.
  const int flags = create ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDWR;
  fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0664);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    // errno is saved first because close may change it. The close is needed here, as no destructor
    // runs for an object whose constructor throws.
    const int err = errno;
    if (fd_ >= 0) ::close(fd_);
    throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": " + std::strerror(err));
  }
  device_ = st.st_dev;
  inode_ = st.st_ino;
  size_ = static_cast<std::size_t>(st.st_size);
}

RecordFile::~RecordFile() {
  if (map_ != nullptr) ::munmap(const_cast<std::uint8_t*>(map_), mapped_);
  if (fd_ >= 0) ::close(fd_);
}

long long RecordFile::Offset(int n, std::source_location where) const {
  if (n <= 0) throw RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(n), where);
  // Records count from 1: with 90-byte records, record 3 starts at byte 180. Widening before the
  // product keeps it from overflowing an int.
  return static_cast<long long>(n - 1) * record_size_;
}

RecordFile::Lock::Lock(RecordFile& file, Access access) : file_(file), access_(access) {}

RecordFile::Lock::Lock(RecordFile& file, dh::Guard guard, const std::function<void()>& on_wait)
    : Lock(file, Access::kExclusive) {
  Take(HeldLock{guard, file.device_, file.inode_, 0, 0, &file.path_}, access_, on_wait);
}

RecordFile::Lock::Lock(RecordFile& file, dh::Guard guard, Access access) : Lock(file, access) {
  Take(HeldLock{guard, file.device_, file.inode_, 0, 0, &file.path_}, access_);
}

RecordFile::Lock::Lock(RecordFile& file, int first, int last, Access access) : Lock(file, access) {
  Take(HeldLock{-1, file.device_, file.inode_, first, last, &file.path_}, access_);
}

// The constructors delegate to the one that takes nothing, so a piece that
// cannot be taken lets go of those taken before it (the destructor runs).
RecordFile::Lock::Lock(RecordFile& file, dh::Guard guard, int first, int last) : Lock(file, Access::kShared) {
  // The guard must come first, since Take refuses a guard once a record is locked.
  Take(HeldLock{guard, file.device_, file.inode_, 0, 0, &file.path_}, access_);
  Take(HeldLock{-1, file.device_, file.inode_, first, last, &file.path_}, access_);
}

RecordFile::Lock::Lock(RecordFile& file, const std::vector<std::pair<int, int>>& ranges, Access access)
    : Lock(file, access) {
  // The ranges must be ascending and apart: {1,2}, {5,6} passes, while {5,6}, {1,2} fails the
  // order check at its second range.
  for (const auto& [first, last] : ranges) {
    Take(HeldLock{-1, file.device_, file.inode_, first, last, &file.path_}, access_);
  }
}

RecordFile::Lock::~Lock() { Release(); }

void RecordFile::Lock::Take(const HeldLock& held, Access access, const std::function<void()>& on_wait) {
  std::vector<HeldLock>& locks = file_.retry_.held_locks;
  // The check covers the locks of all files that share this RetryState and comes before the system
  // call, so a breach shows up at once instead of as a deadlock.
  for (const HeldLock& h : locks) {
    if (const char* why = Breach(h, held)) {
      throw RunTimeError(kInternalError, "lock order broken: " + Named(held) + " taken while " + Named(h) +
                                             " is held (" + why + ")");
    }
  }
  const Piece piece{held, file_.OffsetOf(held), file_.LengthOf(held)};
  struct flock fl {};
  fl.l_type = access == Access::kShared ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = piece.offset;
  fl.l_len = piece.length;
  // The first try does not block, so on_wait is called just when the lock is busy, once, before
  // the waiting starts.
  if (!file_.SetLock(F_OFD_SETLK, fl)) {
    if (on_wait) on_wait();
    WaitForLock(file_.retry_, file_.clock_, [&] { return file_.SetLock(F_OFD_SETLKW, fl); });
  }
  // The piece is noted after the system has granted it; a failed attempt therefore leaves nothing
  // to release.
  pieces_.push_back(piece);
  locks.push_back(held);
}

void RecordFile::Lock::Release() {
  if (pieces_.empty()) return;
  std::vector<HeldLock>& locks = file_.retry_.held_locks;
  for (const Piece& p : pieces_) {
    // The search runs from the back to find the latest equal entry. base() points one past a
    // reverse iterator's element, hence the step with std::next before erasing.
    const auto mine = std::find(locks.rbegin(), locks.rend(), p.held);
    if (mine != locks.rend()) locks.erase(std::next(mine).base());
  }
  // One unlock can cover the pieces and the gaps between them: for 90-byte records 2 and 5 the
  // span is bytes 90 to 450.
  long long from = pieces_.front().offset, to = from;
  for (const Piece& p : pieces_) {
    from = std::min(from, p.offset);
    to = std::max(to, p.offset + p.length);
  }
  // The order of locks leaves no records of the run between two pieces, but
  // a guard held outside this lock may lie between a guard piece and the
  // records (its byte below this guard's): then each piece goes by itself.
  const bool apart = std::any_of(locks.begin(), locks.end(), [&](const HeldLock& h) {
    // This lock's own entries have left the list by now, so a match is another lock of the run
    // inside the span, which a single unlock would drop as well.
    return h.device == file_.device_ && h.inode == file_.inode_ && file_.OffsetOf(h) < to &&
           from < file_.OffsetOf(h) + file_.LengthOf(h);
  });
  auto unlock = [&](long long offset, long long length) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    ::fcntl(file_.fd_, F_OFD_SETLK, &fl);  // cannot fail on a lock this description holds
  };
  if (apart) {
    for (const Piece& p : pieces_) unlock(p.offset, p.length);
  } else {
    unlock(from, to - from);
  }
  pieces_.clear();
}

long long RecordFile::OffsetOf(const HeldLock& lock) const {
  // Guards and records share one space of byte offsets, a guard being a single byte, so the same
  // locking code serves both.
  if (lock.guard >= 0) return kGuardBase + GuardByte(static_cast<dh::Guard>(lock.guard));
  return static_cast<long long>(lock.first - 1) * record_size_;
}

long long RecordFile::LengthOf(const HeldLock& lock) const {
  if (lock.guard >= 0) return 1;
  return static_cast<long long>(lock.last - lock.first + 1) * record_size_;
}

bool RecordFile::SetLock(int command, struct flock& fl) {
  // Linux requires l_pid to be 0 for open-file-description locks and otherwise fails with EINVAL.
  fl.l_pid = 0;
  if (::fcntl(fd_, command, &fl) == 0) return true;
  // False means busy or interrupted, both of which the caller may try again; other errors are
  // thrown.
  if (errno == EAGAIN || errno == EACCES || errno == EINTR) return false;
  const int err = errno;
  throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": lock: " + std::strerror(err));
}

// Copies what the file holds of the range and returns the count, leaving the rest of the buffer as
// it was. Callers decide whether a short result is an error: ReadAt throws, HeldAt accepts it.
std::size_t RecordFile::ReadUpTo(long long offset, std::span<std::uint8_t> into) {
  const auto from = static_cast<std::size_t>(offset);
  if (from + into.size() > mapped_) {
    // The file may have grown since its size was last seen.
    if (from + into.size() > size_) {
      struct stat st {};
      if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": read: " + std::strerror(err));
      }
      size_ = static_cast<std::size_t>(st.st_size);
    }
    // A file of no bytes skips this step, as mmap refuses a length of zero.
    if (size_ > mapped_) {
      void* map = map_ == nullptr ? ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0)
                                  : ::mremap(const_cast<std::uint8_t*>(map_), mapped_, size_, MREMAP_MAYMOVE);
      if (map == MAP_FAILED) {
        const int err = errno;
        throw RunTimeError(ErrorNumberFromErrno(err), path_ + ": read: " + std::strerror(err));
      }
      map_ = static_cast<const std::uint8_t*>(map);
      mapped_ = size_;
    }
  }
  if (from >= mapped_) return 0;
  // With 10 bytes mapped, a read of 8 from offset 4 copies 6 and returns 6.
  const std::size_t done = std::min(into.size(), mapped_ - from);
  std::memcpy(into.data(), map_ + from, done);
  return done;
}

void RecordFile::ReadAt(long long offset, std::span<std::uint8_t> into) {
  const std::size_t done = ReadUpTo(offset, into);
  // The first byte not obtained decides which record the error names.
  if (done < into.size()) throw PastTheEnd(offset + static_cast<long long>(done));
}

RunTimeError RecordFile::PastTheEnd(long long offset, std::source_location where) const {
  const long long n = offset / record_size_ + 1;
  return RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(n) + " is past the end of the file", where);
}

RecordFile::Bytes RecordFile::HeldAt(long long offset) {
  // Zeros stand in for what lies past the end, so a record about to be added still has an old
  // image of full length.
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
  // pwrite may take fewer bytes than offered, and a signal may interrupt it; the loop goes on from
  // what is done.
  while (done < length) {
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

void RecordFile::Write(int n, const Bytes& record) {
  const long long offset = Offset(n, std::source_location::current());
  const Lock lock(*this, n, n, Access::kExclusive);
  // The old bytes are read under the same exclusive lock as the write, so no other holder of the
  // lock can change them in between. HeldAt, unlike ReadAt, allows a record past the end, which is
  // how a file grows.
  if (retry_.journal != nullptr) retry_.journal->RecordChanges(path_, record_size_, n, HeldAt(offset), record);
  WriteAt(offset, record.data(), record.size());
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
  // Computed before the test for an empty range, so a first record below 1 is refused even when
  // there is nothing to read.
  const long long offset = Offset(first, std::source_location::current());
  if (last < first) return;
  const long long length = static_cast<long long>(last - first + 1) * record_size_;
  if (static_cast<long long>(into.size()) != length) throw std::logic_error(path_ + ": no room for a range read");
  const Lock lock(*this, first, last, Access::kShared);
  ReadAt(offset, into);
}

void RecordFile::UpdateRange(int first, int last, const std::function<void(int, Bytes&)>& change) {
  // Called for its check of the record number; the result is not needed.
  Offset(first, std::source_location::current());
  if (last < first) return;
  UpdateRanges({{first, last}}, change);
}

void RecordFile::UpdateRanges(const std::vector<std::pair<int, int>>& ranges,
                              const std::function<void(int, Bytes&)>& change) {
  // Every range is checked before a lock is taken, so a bad one throws before a record has
  // changed.
  for (const auto& [first, last] : ranges) {
    Offset(first, std::source_location::current());
    if (last < first) throw std::logic_error(path_ + ": an empty range to update");
  }
  // The locks on all the ranges are in place before the first change and last until the final
  // write.
  const Lock lock(*this, ranges, Access::kExclusive);
  for (const auto& [first, last] : ranges) UpdateHeld(first, last, change);
}

void RecordFile::UpdateHeld(int first, int last, const std::function<void(int, Bytes&)>& change) {
  const long long offset = Offset(first, std::source_location::current());
  const std::size_t size = static_cast<std::size_t>(record_size_);
  // At least one record makes a lot, however large the record. If four fit, records 1-10 go in
  // lots starting at 1, 5 and 9, the last holding two.
  const int per_lot = std::max(1, static_cast<int>(kLotBytes / size));
  Bytes records, before;
  for (int lot = first; lot <= last; lot += per_lot) {
    const long long lot_offset = offset + static_cast<long long>(lot - first) * record_size_;
    records.resize(static_cast<std::size_t>(std::min(last - lot + 1, per_lot)) * size);
    ReadAt(lot_offset, records);
    before = records;
    // The callback gets the number of the lot's first record and the bytes of the whole lot, so it
    // runs once per lot and must step through the records itself.
    change(lot, records);
    // Checked before the journal and the write, since a changed length would shift the records
    // that follow.
    if (records.size() != before.size()) throw std::logic_error(path_ + ": a range update changed its length");
    if (retry_.journal != nullptr) retry_.journal->RecordChanges(path_, record_size_, lot, before, records);
    // The lot's changed records go out in one write, from the first to the
    // last, with the records between them as they were read under this
    // lock: a write of its own for each would cost far more.
    std::size_t from = records.size(), to = 0;
    for (std::size_t at = 0; at < records.size(); at += size) {
      // If the second and fourth of five records differ, the span ends up as the second to the
      // fourth, three records. If none differs, from stays beyond to and nothing is written.
      if (std::memcmp(records.data() + at, before.data() + at, size) == 0) continue;
      from = std::min(from, at);
      to = at + size;
    }
    if (from < to) WriteAt(lot_offset + static_cast<long long>(from), records.data() + from, to - from);
  }
}

void RecordFile::ReadHeld(int first, int last, std::span<std::uint8_t> into) {
  const long long offset = Offset(first, std::source_location::current());
  // One held lock must span the whole range: separate locks on 1-2 and 3-4 do not cover 1-4. A
  // shared lock is enough, and so is one taken through another RecordFile on the same file with
  // the same RetryState.
  const auto covers = [&](const HeldLock& h) {
    return h.guard < 0 && h.device == device_ && h.inode == inode_ && h.first <= first && last <= h.last;
  };
  if (std::none_of(retry_.held_locks.begin(), retry_.held_locks.end(), covers)) {
    const std::string records = first == last ? "record " + std::to_string(first)
                                              : "records " + std::to_string(first) + "-" + std::to_string(last);
    throw RunTimeError(kInternalError, records + " of " + path_ + " read under no lock");
  }
  if (static_cast<long long>(into.size()) != static_cast<long long>(last - first + 1) * record_size_) {
    throw std::logic_error(path_ + ": no room for a held read");
  }
  ReadAt(offset, into);
}

int RecordFile::Count() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  // The division drops a partial record at the end: 10 bytes of 4-byte records count as 2.
  return static_cast<int>(st.st_size / record_size_);
}

void RecordFile::UpdateBoth(int a, int b, const std::function<void(Bytes&, Bytes&)>& change) {
  // One record under both numbers would be changed as two copies, the second write undoing the
  // first.
  if (a == b) throw RunTimeError(kBadRecordNumber, path_ + ": record " + std::to_string(a) + " twice");
  const long long offset_a = Offset(a, std::source_location::current());
  const long long offset_b = Offset(b, std::source_location::current());
  // Locks are taken in ascending order whatever the order of a and b; the callback still gets a's
  // record first.
  const int low = std::min(a, b), high = std::max(a, b);
  const Lock both(*this, {{low, low}, {high, high}}, Access::kExclusive);
  Bytes record_a = ReadAt(offset_a, record_size_), record_b = ReadAt(offset_b, record_size_);
  const Bytes before_a = record_a, before_b = record_b;
  change(record_a, record_b);
  if (retry_.journal != nullptr) {
    // Both changes reach the journal before either record is written, so it knows of the pair even
    // if the second write fails.
    retry_.journal->RecordChanges(path_, record_size_, a, before_a, record_a);
    retry_.journal->RecordChanges(path_, record_size_, b, before_b, record_b);
  }
  WriteAt(offset_a, record_a.data(), record_a.size());
  WriteAt(offset_b, record_b.data(), record_b.size());
}

}  // namespace dh
