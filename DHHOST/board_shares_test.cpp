/*
 * Checks both limits of BoardShares with times passed in by hand, so that no test has to wait for
 * the window to pass.
 */
#include "DHHOST/board_shares.h"

#include <gtest/gtest.h>

#include <vector>

namespace dh::host {
namespace {

TEST(BoardShares, EachBoardHoldsItsShareAloneAndAPlaceComesBackWithItsTicket) {
  BoardShares shares;
  BoardShares::Refusal why{};
  const auto now = BoardShares::Clock::now();
  std::vector<BoardShares::Ticket> blue;
  for (int i = 0; i < 2; ++i) blue.push_back(*shares.Admit("BLUE", 2, why, now));
  EXPECT_FALSE(shares.Admit("BLUE", 2, why, now));
  EXPECT_EQ(why, BoardShares::Refusal::kShareFull);
  // Another board is not held back by the full one.
  EXPECT_TRUE(shares.Admit("RED", 2, why, now));
  // The unnamed ticket of the RED admission died at the end of its statement, so its place is
  // back.
  EXPECT_EQ(shares.Held("RED"), 0);
  blue.pop_back();
  EXPECT_EQ(shares.Held("BLUE"), 1);
  EXPECT_TRUE(shares.Admit("BLUE", 2, why, now));
}

TEST(BoardShares, ABoardLinksAtMostSoManyTimesInTheWindow) {
  BoardShares shares;
  BoardShares::Refusal why{};
  const auto start = BoardShares::Clock::now();
  // Each ticket is dropped at once, so the share never fills and only the count of links can
  // refuse.
  for (int i = 0; i < kBoardLinksPerWindow; ++i) ASSERT_TRUE(shares.Admit("BLUE", 250, why, start)) << i;
  EXPECT_FALSE(shares.Admit("BLUE", 250, why, start + kBoardLinkWindow - 1s));
  EXPECT_EQ(why, BoardShares::Refusal::kTooFast);
  EXPECT_TRUE(shares.Admit("RED", 250, why, start));
  // A link exactly as old as the window no longer counts.
  EXPECT_TRUE(shares.Admit("BLUE", 250, why, start + kBoardLinkWindow));
}

}  // namespace
}  // namespace dh::host
