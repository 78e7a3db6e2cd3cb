#include "DHHOST/password_checks.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/test_dir.h"

namespace dh::host {
namespace {

// Checks hand each other the memory while others wait in line; the last to
// end with nobody waiting gives back every idle region, its own or another's.
TEST(CheckRegionsTest, MemoryIsKeptWhileChecksWaitAndGivenBackWhenTheLineIsEmpty) {
  CheckRegions regions(3);
  for (int i = 0; i < 3; ++i) regions.Queue();
  CheckRegion& a = regions.Take();
  CheckRegion& b = regions.Take();
  ASSERT_NE(&a, &b);
  a.reset(new std::uint8_t[16]);  // as the checks' first use makes it
  b.reset(new std::uint8_t[16]);
  regions.Give(a);  // one check still waits
  regions.Give(b);
  EXPECT_EQ(regions.Held(), 2);
  CheckRegion& c = regions.Take();  // a region with its memory, not the third
  EXPECT_TRUE(&c == &a || &c == &b);
  EXPECT_TRUE(c);
  EXPECT_EQ(regions.Held(), 2);
  regions.Give(c);  // the line is empty
  EXPECT_EQ(regions.Held(), 0);

  // A region in use keeps its memory until its check is over.
  regions.Queue();
  regions.Queue();
  CheckRegion& d = regions.Take();
  d.reset(new std::uint8_t[16]);
  CheckRegion& e = regions.Take();
  regions.Give(e);
  EXPECT_TRUE(d);
  EXPECT_EQ(regions.Held(), 1);
  regions.Give(d);
  EXPECT_EQ(regions.Held(), 0);
}

// More checks at once than threads, right and wrong, and an account made
// among them: each answer is right, and once all are over the host holds
// none of their memory.
TEST(PasswordChecksTest, ChecksAtOnceAnswerRightAndLeaveNoMemoryHeld) {
  ASSERT_TRUE(StartSodium());
  const Account alice{"Alice Smith", HashPassword("sesame"), true}, bob{"Bob Jones", HashPassword("bobby1"), true};
  PasswordChecks checks(3);
  asio::io_context io;
  std::vector<int> answers(12, -1);
  std::string made;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    asio::co_spawn(
        io,
        [&, i]() -> Task<void> {
          answers[i] = co_await checks.Matches(i % 2 == 0 ? alice : bob, i % 3 == 0 ? "sesame" : "bobby1");
        },
        asio::detached);
  }
  asio::co_spawn(io, [&]() -> Task<void> { made = co_await checks.Hash("carol1"); }, asio::detached);
  io.run();
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i], i % 2 == 0 ? i % 3 == 0 : i % 3 != 0) << i;
  }
  EXPECT_EQ(checks.RegionsHeld(), 0);
  CheckRegion region;
  EXPECT_TRUE(PasswordMatches({"Carol King", made, true}, "carol1", region));
  checks.Join();
}

}  // namespace
}  // namespace dh::host
