/*
 * Reads a range of records straight from the descriptor into the caller's buffer, holding one
 * shared lock until it returns or throws.
 */
#include "store/read_once.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace dh {

void ReadRangeOnce(RecordFile& file, int first, int last, std::span<std::uint8_t> into) {
  if (first < 1 || last < first) throw std::logic_error(file.path() + ": no such range to read");
  const long long size = file.record_size();
  if (static_cast<long long>(into.size()) != (last - first + 1) * size) {
    throw std::logic_error(file.path() + ": no room for a range read");
  }
  const long long offset = (first - 1) * size;
  const RecordFile::Lock lock(file, first, last, RecordFile::Access::kShared);
  std::size_t done = 0;
  while (done < into.size()) {
    // pread may return fewer bytes than asked, so the loop continues after those already in place.
    const ssize_t got = ::pread(file.fd(), into.data() + done, into.size() - done, offset + static_cast<long long>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      throw RunTimeError(ErrorNumberFromErrno(err), file.path() + ": read: " + std::strerror(err));
    }
    // Zero bytes means the end of the file. With 4-byte records and a 10-byte file, a read from
    // record 2 stops at offset 10, which is reported as record 3.
    if (got == 0) throw file.PastTheEnd(offset + static_cast<long long>(done));
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace dh
