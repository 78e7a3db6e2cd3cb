#include "DHHOST/addresses.h"

#include <gtest/gtest.h>

#include <vector>

#include "DHHOST/limits.h"

namespace dh::host {
namespace {

TEST(AddressBook, AnAddressHasSoManyConnectionsAtOnce) {
  AddressBook book;
  std::vector<AddressBook::Ticket> held;
  for (int i = 0; i < kCallersPerAddress; ++i) {
    auto t = book.Admit("192.0.2.1");
    ASSERT_TRUE(t) << i;
    held.push_back(std::move(*t));
  }
  EXPECT_FALSE(book.Admit("192.0.2.1"));
  EXPECT_TRUE(book.Admit("192.0.2.2"));  // another address is not held up
  held.pop_back();
  EXPECT_TRUE(book.Admit("192.0.2.1"));
}

TEST(AddressBook, LogInsAtOnceAreBoundedAndAPlayingCallerNoLongerCounts) {
  AddressBook book;
  std::vector<AddressBook::Ticket> held;
  for (int i = 0; i < kLogInsAtOnce; ++i) {
    auto t = book.Admit("10.0." + std::to_string(i) + ".1");
    ASSERT_TRUE(t) << i;
    held.push_back(std::move(*t));
  }
  EXPECT_FALSE(book.Admit("10.1.0.1"));
  held.front().Playing();
  EXPECT_TRUE(book.Admit("10.1.0.1"));
}

TEST(AddressBook, EachFailureDoublesTheDelayUpToTheLongestAndIsForgottenLater) {
  AddressBook book;
  const auto t0 = AddressBook::Clock::now();
  EXPECT_EQ(book.DelayFor("192.0.2.1", t0), AddressBook::Clock::duration{});
  const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 30s, 30s};
  for (const auto want : expected) {
    book.Failed("192.0.2.1", t0);
    EXPECT_EQ(book.DelayFor("192.0.2.1", t0), want);
  }
  EXPECT_EQ(book.DelayFor("192.0.2.2", t0), AddressBook::Clock::duration{});
  EXPECT_EQ(book.DelayFor("192.0.2.1", t0 + kFailuresRemembered), AddressBook::Clock::duration{});
  // Once forgotten, counting starts again.
  book.Failed("192.0.2.1", t0 + kFailuresRemembered);
  EXPECT_EQ(book.DelayFor("192.0.2.1", t0 + kFailuresRemembered), 1s);
}

}  // namespace
}  // namespace dh::host
