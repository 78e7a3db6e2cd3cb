#include "DHHOST/addresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "DHHOST/limits.h"

namespace dh::host {
namespace {

TEST(AddressBook, AnAddressHasSoManyCallersAndSoManyPageConnectionsAtOnce) {
  AddressBook book(8);
  struct Case {
    const char* what;
    int most;
    std::optional<AddressBook::Ticket> (AddressBook::*admit)(const std::string&);
  };
  const Case cases[] = {{"callers", kCallersPerAddress, &AddressBook::Admit},
                        {"page connections", kPageConnectionsPerAddress, &AddressBook::AdmitPage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AddressBook::Ticket> held;
    for (int i = 0; i < c.most; ++i) {
      auto t = (book.*c.admit)("192.0.2.1");
      ASSERT_TRUE(t) << i;
      held.push_back(std::move(*t));
    }
    EXPECT_FALSE((book.*c.admit)("192.0.2.1"));
    EXPECT_TRUE((book.*c.admit)("192.0.2.2"));  // another address is not held up
    held.pop_back();
    EXPECT_TRUE((book.*c.admit)("192.0.2.1"));
  }
  // Each kind has its own count: an address full of page connections still
  // has its callers' places.
  std::vector<AddressBook::Ticket> pages;
  for (int i = 0; i < kPageConnectionsPerAddress; ++i) pages.push_back(std::move(*book.AdmitPage("192.0.2.3")));
  EXPECT_TRUE(book.Admit("192.0.2.3"));
}

TEST(AddressBook, SilentCallersAreCountedApartFromTheLogInsAtOnce) {
  int freed = 0;
  AddressBook book(2);
  book.OnLogInPlaceFreed([&] { ++freed; });
  auto address = [](int i) { return "10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200); };
  std::vector<AddressBook::Ticket> silent;
  for (int i = 0; i < kSilentAtOnce; ++i) silent.push_back(std::move(*book.Admit(address(i))));
  EXPECT_FALSE(book.Admit("10.9.0.1"));  // silent places full
  // Callers who speak leave their silent places for log-in places, while
  // there are any.
  EXPECT_TRUE(silent[0].Heard());
  EXPECT_TRUE(silent[1].Heard());
  EXPECT_FALSE(silent[2].Heard());
  auto newcomer = book.Admit("10.9.0.1");
  ASSERT_TRUE(newcomer);
  EXPECT_FALSE(newcomer->Heard());
  // A caller who plays, or goes, frees his log-in place, and says so.
  silent[0].Playing();
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(newcomer->Heard());
  EXPECT_FALSE(silent[3].Heard());
  newcomer.reset();
  EXPECT_EQ(freed, 2);
  EXPECT_TRUE(silent[3].Heard());
  silent.pop_back();  // a silent one going frees no log-in place
  EXPECT_EQ(freed, 2);
}

TEST(AddressBook, EachFailureDoublesTheDelayUpToTheLongestAndIsForgottenLater) {
  AddressBook book(8);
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
