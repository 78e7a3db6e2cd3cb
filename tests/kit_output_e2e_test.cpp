// The game's output reaches the caller before each wait: keys are typed only
// once the prompt they answer has arrived, as a caller types them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "store/data_file.h"
#include "store/guards.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(KitOutput, EveryPromptArrivesBeforeTheCallerAnswersIt) {
  GameDir dir;
  for (const LiveCall::Link link : {LiveCall::Link::kSocket, LiveCall::Link::kPipes}) {
    SCOPED_TRACE(link == LiveCall::Link::kSocket ? "over a TCP socket" : "on pipes");
    Call call;  // a newcomer each time
    if (link == LiveCall::Link::kSocket) {
      call.options = {};
      call.caller = "Sam Socket";
    }
    LiveCall live(dir, call, link);
    const struct {
      const char* prompt;
      const char* answer;
    } steps[] = {
        {"Press any key to continue...", " "},        // the banner's pause
        {"Do you want instructions (y/n) [N] ? ", "n\r"},  // a line
        {"Command? (? = HELP) ", "D"},                 // a key
        {"Warps lead to: 2, 3, 4, 5, 6, 7\r\n\r\nYou have [ 30 ] turns left.\r\n\r\n\r\nCommand? (? = HELP) ", "Q"},
        {"Are you sure? (y/n) [N] ", "Y"},
    };
    for (const auto& step : steps) {
      ASSERT_TRUE(live.WaitFor(step.prompt, 10)) << step.prompt << " never came:\n" << live.out();
      live.Clear();
      live.Type(step.answer);
    }
    const Outcome run = live.Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Returning to Starport BBS...\r\n"));
  }
}

// A node that waits for another node's maintenance says so before it waits.
// The test holds the maintenance as another node's run would; the node's
// clock is the system's, on a later day, so each of its tries lasts 3 seconds.
TEST(KitOutput, TheLineThatANodeWaitsForTheMaintenanceArrivesBeforeTheWait) {
  GameDir dir;
  RetryState retry;
  SystemClock clock;
  DataFile data(retry, clock, (dir.path() / kDataFileName).string());
  RecordFile::Guard running(data.file(), kMaintenanceGuard);
  Call today;
  today.now.clear();
  LiveCall waiting(dir, today);
  EXPECT_TRUE(waiting.WaitFor("Waiting for the daily maintenance on another node...", 10)) << waiting.out();
  EXPECT_THAT(waiting.out(), Not(HasSubstr("Permission denied")));
}

// The goodbye's ranking waits for the ranking guard (the test holds it as
// another node's ranking would): the caller is told of the ranking first.
TEST(KitOutput, TheRankingLineArrivesBeforeTheRankingWaits) {
  GameDir dir;
  RetryState retry;
  SystemClock clock;
  DataFile data(retry, clock, (dir.path() / kDataFileName).string());
  Call call;
  call.now.clear();
  LiveCall leaving(dir, call);
  ASSERT_TRUE(leaving.WaitFor("Press any key to continue...", 10)) << leaving.out();
  leaving.Type(" ");
  ASSERT_TRUE(leaving.WaitFor("Do you want instructions (y/n) [N] ? ", 10)) << leaving.out();
  {
    const RecordFile::Guard ranking(data.file(), kRankingGuard);
    leaving.Type("n\rQY");
    EXPECT_TRUE(leaving.WaitFor("Ranking top 10 players...", 10)) << leaving.out();
    EXPECT_THAT(leaving.out(), Not(HasSubstr("Returning to")));
  }
  EXPECT_EQ(leaving.Finish().status, 0);
}

// A timed pause on the real clock: the line shown before it arrives alone,
// while the game still pauses (what follows the pause has not come yet),
// and what follows comes after. The coin's pause and the radio's warm-up.
TEST(KitOutput, TheLineBeforeATimedPauseArrivesBeforeThePauseEnds) {
  GameDir dir;
  Call call;
  call.now.clear();
  LiveCall live(dir, call);
  const struct {
    const char* prompt;
    const char* answer;
  } steps[] = {
      {"Press any key to continue...", " "},
      {"Do you want instructions (y/n) [N] ? ", "n\r"},
      {"Command? (? = HELP) ", "G"},
      {"[0] ? ", "10\r"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(live.WaitFor(step.prompt, 30)) << step.prompt << " never came:\n" << live.out();
    live.Clear();
    live.Type(step.answer);
  }
  const struct {
    const char* before;  // shown before the pause
    const char* after;   // the first thing shown after it
    const char* next;    // the prompt that follows, and the answer to it
    const char* answer;
  } pauses[] = {
      {"Flipping the coin...", "You now have (", "[0] ? ", "\rC5"},
      {"Warming up sub-space radio.", "Who do you wish to send this message to (search string)? ",
       "Who do you wish to send this message to (search string)? ", "\r1QY"},
  };
  for (const auto& pause : pauses) {
    ASSERT_TRUE(live.WaitFor(pause.before, 30)) << live.out();
    EXPECT_THAT(live.out(), Not(HasSubstr(pause.after))) << pause.before << " came with what follows the pause";
    ASSERT_TRUE(live.WaitFor(pause.after, 30)) << live.out();
    ASSERT_TRUE(live.WaitFor(pause.next, 30)) << live.out();
    live.Clear();
    live.Type(pause.answer);
  }
  const Outcome run = live.Finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Ranking top 10 players..."));
}

}  // namespace
}  // namespace dh::e2e
