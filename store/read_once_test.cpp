#include "store/read_once.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/clock.h"
#include "testing/test_dir.h"

namespace dh {
namespace {

using Bytes = RecordFile::Bytes;

// A range read once gives the bytes the file's own range read gives, and a
// record the file does not hold whole is the same error 63 by either read.
TEST(ReadRangeOnceTest, ReadsAsTheFileDoesAndMeetsItsEndAsTheFileDoes) {
  TestDir dir;
  FixedClock clock{DateTime{2026, 3, 5, 10, 0, 0}};
  RetryState retry;
  {
    RecordFile blank("REC.DAT", 4, retry, clock, true);
    for (int n = 1; n <= 3; ++n) blank.Write(n, Bytes{std::uint8_t(n), 0, 0, std::uint8_t(10 * n)});
  }
  {
    RecordFile file("REC.DAT", 4, retry, clock);
    Bytes once(8);
    ReadRangeOnce(file, 2, 3, once);
    EXPECT_EQ(once, file.ReadRange(2, 3));
    EXPECT_TRUE(retry.held_locks.empty());
  }

  PutFile("REC.DAT", FileBytes("REC.DAT").substr(0, 10));  // record 3 cut short
  RecordFile file("REC.DAT", 4, retry, clock);
  const struct {
    int first, last;
    const char* what;
  } cases[] = {
      {2, 3, "REC.DAT: record 3 is past the end of the file"},
      {1, 5, "REC.DAT: record 3 is past the end of the file"},
      {4, 4, "REC.DAT: record 4 is past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error_of = [&](auto read) {
      try {
        read();
      } catch (const RunTimeError& e) {
        EXPECT_EQ(e.number(), kBadRecordNumber);
        return std::string(e.what());
      }
      return std::string("no error");
    };
    Bytes into(static_cast<std::size_t>(c.last - c.first + 1) * 4);
    EXPECT_EQ(error_of([&] { ReadRangeOnce(file, c.first, c.last, into); }), c.what);
    EXPECT_EQ(error_of([&] { file.ReadRange(c.first, c.last); }), c.what);
    EXPECT_TRUE(retry.held_locks.empty());
  }
}

}  // namespace
}  // namespace dh
