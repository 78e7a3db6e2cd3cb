#pragma once
// A random-access file of fixed-length records numbered from 1, shared by
// several board nodes. Reads take a shared and writes an exclusive
// open-file-description lock on the records; a lock another node holds is
// waited for in the kernel, 3 seconds a try, through the run's retry count.
// Records are read from a read-only map of the file, so a read costs its
// lock and nothing more, and a read under a lock already held costs no
// system call at all. While the run has an undo journal open, each write is
// entered in it first.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "store/fault.h"
#include "store/guards.h"

struct flock;

namespace dh {

class Clock;

class RecordFile {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Opens an existing file (error 53 when it is missing); create = true
  // creates it empty, truncating an existing one.
  RecordFile(std::string path, int record_size, RetryState& retry, Clock& clock, bool create = false);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Record n (n >= 1, else error 63). A record the file does not hold whole
  // is error 63 too, never a record of zeros.
  Bytes Read(int n);
  void Write(int n, const Bytes& record);
  // Reads, changes and writes record n under one exclusive lock.
  void Update(int n, const std::function<void(Bytes&)>& change);
  // Records first ... last, one after the other, read under one shared lock
  // with one read. Nothing when last < first.
  Bytes ReadRange(int first, int last);
  // The same into `into`, which holds room for them.
  void ReadRange(int first, int last, std::span<std::uint8_t> into);
  // Records first ... last under one exclusive lock over them: read there a
  // lot of records at a time (about kLotBytes), each lot changed in place by
  // change(its first record, its bytes as ReadRange gives them), and written
  // back with one write from its first changed record to its last, when any
  // changed. change must leave the file alone: a lock it took would split
  // the range's.
  void UpdateRange(int first, int last, const std::function<void(int, Bytes&)>& change);
  // The bytes a pass holds at once.
  static constexpr std::size_t kLotBytes = 96 * 1024;
  // The same for several ranges (ascending, apart), each under an exclusive
  // lock of its own, all held from the first change to the last:
  // change(lot, bytes) range by range, and only the records between them
  // left free.
  void UpdateRanges(const std::vector<std::pair<int, int>>& ranges,
                    const std::function<void(int, Bytes&)>& change);
  // The same for two different records at once, locked in ascending order.
  void UpdateBoth(int a, int b, const std::function<void(Bytes&, Bytes&)>& change);
  // Number of whole records in the file.
  int Count() const;
  // Records first ... last (first <= last) into `into`, which holds room
  // for them, read under a lock the run already holds over them (a Lock on
  // a range of this file): no lock of their own. Reading a record no held
  // lock covers is a fault of the program (error 51).
  void ReadHeld(int first, int last, std::span<std::uint8_t> into);

  enum class Access { kShared, kExclusive };

  // A lock the run holds on records of the file or on a guard, or on several
  // of them, released when the object goes, however its scope ends; the
  // pieces of one lock go with one call when no other lock of the run lies
  // between them. Every lock is taken in the one order, checked as it is
  // taken: guards in the nesting order of store/guards.h, then records,
  // those of one file in ascending order, and no guard while a record is
  // locked. A lock taken out of that order is a fault of the program (error
  // 51), reported before it is waited for.
  class Lock {
   public:
    // An exclusive lock on a named guard (store/guards.h), for changes that
    // span several records. on_wait, when given, is called once before
    // waiting for another node.
    Lock(RecordFile& file, dh::Guard guard, const std::function<void()>& on_wait = {});
    // The guard taken as asked: shared by a reader that needs a view no
    // change under the guard spans; any number of readers hold it at once.
    Lock(RecordFile& file, dh::Guard guard, Access access);
    // Records first ... last (first <= last), for reads with ReadHeld: a
    // shared lock gives a reader one consistent view of them all.
    Lock(RecordFile& file, int first, int last, Access access);
    // The guard taken shared, then records first ... last shared: a
    // reader's view of records that changes under the guard span.
    Lock(RecordFile& file, dh::Guard guard, int first, int last);
    // The records of each range (ascending, apart), each range a lock of
    // its own.
    Lock(RecordFile& file, const std::vector<std::pair<int, int>>& ranges, Access access);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    struct Piece {
      HeldLock held;
      long long offset, length;
    };
    Lock(RecordFile& file, Access access);
    // Takes the piece after those taken, in the order checked.
    void Take(const HeldLock& held, Access access, const std::function<void()>& on_wait = {});
    void Release();

    RecordFile& file_;
    Access access_;
    std::vector<Piece> pieces_;
  };
  using Guard = Lock;

  const std::string& path() const { return path_; }
  int record_size() const { return record_size_; }
  int fd() const { return fd_; }
  // Error 63 of a read that met the end of the file at byte `offset`, short
  // of a whole record: the record there is past the end of the file.
  RunTimeError PastTheEnd(long long offset, std::source_location where = std::source_location::current()) const;

 private:
  long long Offset(int n, std::source_location where) const;
  // Where a lock of this file lies.
  long long OffsetOf(const HeldLock& lock) const;
  long long LengthOf(const HeldLock& lock) const;
  // fcntl(command, fl) for an F_OFD_SETLK or F_OFD_SETLKW: false when the
  // lock is busy or the wait was interrupted.
  bool SetLock(int command, struct flock& fl);
  // Copies from offset into `into` until it is full or the file ends;
  // returns the bytes copied.
  std::size_t ReadUpTo(long long offset, std::span<std::uint8_t> into);
  void ReadAt(long long offset, std::span<std::uint8_t> into);
  Bytes ReadAt(long long offset, long long length);
  // The record at offset as the file holds it, zeros past its end: what a
  // write there replaces.
  Bytes HeldAt(long long offset);
  void WriteAt(long long offset, const std::uint8_t* bytes, std::size_t length);
  // UpdateRange's lots, under the exclusive lock the caller holds over them.
  void UpdateHeld(int first, int last, const std::function<void(int, Bytes&)>& change);

  std::string path_;
  int record_size_;
  RetryState& retry_;
  Clock& clock_;
  int fd_ = -1;
  unsigned long long device_ = 0, inode_ = 0;
  // The map of the file as far as it reached when last mapped; made anew
  // when a read goes past it and the file has grown. size_ is the file's
  // size when last seen (at the open, or by a read past it).
  const std::uint8_t* map_ = nullptr;
  std::size_t mapped_ = 0, size_ = 0;
};

constexpr long long kGuardBase = 0x40000000LL;

}  // namespace dh
