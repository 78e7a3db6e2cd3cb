// The ship's computer in whole calls of the game program on a universe made
// by DHINT500.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

#include "store/message_files.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Drives the computer's radio and route finder through whole calls, then checks the results
// against the stored files and not just the screen. Both tests work in the fixture's one game
// directory, so what Bob sends in one call is there for Alice in the next. Distance works out the
// expected route length independently of the game.
class ComputerE2e : public ::testing::Test {
 protected:
  GameDir dir;

  Outcome Call(const std::string& keys, const std::string& caller = "Alice Smith") {
    e2e::Call call;
    call.keys = keys;
    call.caller = caller;
    return dir.Play(call);
  }
  // The fewest warps from one sector to another, over the stored warps.
  int Distance(int from, int to) {
    // Record numbers run on from the players to the sectors, so the difference of the two last
    // records is the number of sectors.
    const int sectors = dir.Settings().last_sector_record() - dir.Settings().last_player_record();
    // Indexed by sector number, with slot 0 unused; -1 marks a sector not reached yet.
    std::vector<int> steps(sectors + 1, -1);
    std::queue<int> next;
    steps[from] = 0;
    next.push(from);
    while (!next.empty()) {
      const int s = next.front();
      next.pop();
      const SectorRecord sector = dir.Sector(s);
      for (int k = 1; k <= 6; ++k) {
        const int w = sector.warp(k);
        // Skips unused slots and sectors already reached. The queue yields sectors in order of
        // distance, so the first arrival is the shortest and must not be overwritten.
        if (w >= 1 && w <= sectors && steps[w] < 0) {
          steps[w] = steps[s] + 1;
          next.push(w);
        }
      }
    }
    // Still -1 if no chain of warps leads there.
    return steps[to];
  }
};

TEST_F(ComputerE2e, ARadioMessageWithAnEscapeSequenceArrivesWithout) {
  // Alice has to exist before Bob can find her by name.
  ASSERT_EQ(Call(std::string(kNewPlayer) + "QY").status, 0);
  const Outcome sent =
      Call(std::string(kNewPlayer) + "C5alice\nYHi \x1b[1;31mAlice\x1b[0m, meet me at Sol!\n1QY", "Bob Jones");
  ASSERT_EQ(sent.status, 0) << sent.err;
  // The sequences are already gone from the line Bob sees while typing.
  EXPECT_TRUE(InOrder(sent.Lines(), {"<Computer activated>", "Computer command? (? = HELP)",
                                     "Warming up sub-space radio.",
                                     "Who do you wish to send this message to (search string)? alice",
                                     "Alice Smith  (y/n) [Y]?", "Tuning in to Alice Smith's frequency.",
                                     "? Hi Alice, meet me at Sol!", "Message sent.", "<Computer deactivated>",
                                     "Sector: 1", "Command? (? = HELP)"}))
      << sent.out;

  const Outcome read = Call(std::string(kKnownPlayer) + "QY");
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(InOrder(read.Lines(), {"Checking for Radio Messages sent to you.", "Message From Bob Jones:",
                                     "Hi Alice, meet me at Sol!", "Sector: 1"}))
      << read.out;
  EXPECT_THAT(read.out, Not(HasSubstr("\x1b")));
  // Dropping the escape byte alone would leave the rest of the sequence as readable text, so that
  // is checked separately.
  EXPECT_THAT(read.out, Not(HasSubstr("[1;31m")));
  RetryState retry;
  SystemClock clock;
  RadioFile radio(retry, clock, false, (dir.path() / kRadioFileName).string());
  // The stored record is clean too, so the sequences were not merely held back on display.
  EXPECT_EQ(radio.Read(2), (RadioMessage{0, kAlice, kBob, RadioText("Hi Alice, meet me at Sol!")}));
}

TEST_F(ComputerE2e, TheSectorFinderFollowsTheStoredWarpsByAShortestRoute) {
  constexpr int kFrom = 1, kTo = 250;
  const Outcome run = Call(std::string(kNewPlayer) + "C3" + std::to_string(kTo) + "\n1QY");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  const int heading = Find(lines, "The shortest path from sector 1 to sector 250 is:");
  ASSERT_GE(heading, 0) << run.out;
  // " 1 - 7 - ... - 250"
  std::istringstream path(lines.at(heading + 1));
  std::vector<int> route;
  // Splits at blanks and skips the dashes; anything else that is not a number makes stoi throw and
  // fails the test.
  for (std::string piece; path >> piece;) {
    if (piece != "-") route.push_back(std::stoi(piece));
  }
  ASSERT_GE(route.size(), 2u) << lines.at(heading + 1);
  EXPECT_EQ(route.front(), kFrom);
  EXPECT_EQ(route.back(), kTo);
  for (std::size_t i = 0; i + 1 < route.size(); ++i) {
    const SectorRecord sector = dir.Sector(route[i]);
    bool warp = false;
    // The next sector on the route may stand in whichever of the six slots.
    for (int k = 1; k <= 6; ++k) warp = warp || sector.warp(k) == route[i + 1];
    EXPECT_TRUE(warp) << "no warp from " << route[i] << " to " << route[i + 1];
  }
  // A route of n sectors has n - 1 warps. Lengths are compared, not routes, because several
  // shortest ones may exist.
  EXPECT_EQ(static_cast<int>(route.size()) - 1, Distance(kFrom, kTo));
  // Asking for a route costs no turn.
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 30);
}

}  // namespace
}  // namespace dh::e2e
