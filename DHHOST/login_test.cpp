/*
 * Plays the caller at the far end of Unix socket pairs and checks the log-in's answers, texts and
 * waits. The timing test runs both ends as coroutines on one io_context and uses LogInLink alone.
 * The whole log-ins run LogIn on the test's thread while a second thread reads and types scripted
 * steps with plain socket calls. The universe menu gets its keys before the host reads any, which
 * works because the link keeps what is typed ahead.
 */
#include "DHHOST/login.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/test_dir.h"

namespace dh::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A log-in ends when the caller types nothing for the idle time, and when it
// has lasted its longest time however often he types; an answer in time is
// taken. Here the times are a tenth and three tenths of a second.
TEST(LogInLink, AnIdleOrEndlessAnswerEndsTheLogInAtItsTime) {
  const LogInTimes times{100ms, 300ms};
  struct Typed {
    // Counted from the key before, not from the start: two steps of 50 ms put the second at 100
    // ms.
    std::chrono::milliseconds after;
    std::string keys;
  };
  // The half-way case must last 50 + 100 ms, as a key starts the idle time afresh. Twelve keys 50
  // ms apart would take 600 ms, each well within the idle time, so only the longest time of 300 ms
  // can end that case.
  const struct {
    const char* what;
    std::vector<Typed> typed;
    LogInLink::Answer answer;
    std::string line;  // when the answer is a line
    // Only a lower bound is checked, since a busy machine can make an answer later but not
    // earlier.
    Clock::duration at_least;
  } cases[] = {
      {"nothing typed", {}, LogInLink::Answer::kIdle, "", times.idle},
      {"typing stopped half-way", {{50ms, "An"}}, LogInLink::Answer::kIdle, "", 50ms + times.idle},
      {"a key every half idle time, no line end",
       std::vector<Typed>(12, {50ms, "a"}),
       LogInLink::Answer::kTooSlow,
       "",
       times.longest},
      {"a line in time", {{50ms, "Ann "}, {50ms, "Able\r"}}, LogInLink::Answer::kLine, "Ann Able", 100ms},
  };
  for (const auto& c : cases) {
    asio::io_context io;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Stream host(io, asio::generic::stream_protocol(AF_UNIX, 0), fds[0]);
    Stream caller(io, asio::generic::stream_protocol(AF_UNIX, 0), fds[1]);
    LogInLink link(host, times);
    std::optional<LogInLink::Answer> answer;
    std::string line;
    const Clock::time_point start = Clock::now();
    Clock::duration took{};
    asio::co_spawn(
        io,
        [&]() -> Task<void> {
          answer = co_await link.ReadLine(line, true);
          took = Clock::now() - start;
          // Ends the run at once; otherwise it would go on until the typing coroutine had sent its
          // remaining keys.
          io.stop();
        },
        asio::detached);
    asio::co_spawn(
        io,
        [&]() -> Task<void> {
          for (const Typed& t : c.typed) {
            asio::steady_timer wait(io, t.after);
            co_await wait.async_wait(asio::use_awaitable);
            co_await asio::async_write(caller, asio::buffer(t.keys), asio::use_awaitable);
          }
        },
        asio::detached);
    // A log-in that hangs leaves answer empty after this time, so the test fails instead of
    // waiting for good.
    io.run_for(5s);
    ASSERT_TRUE(answer.has_value()) << c.what;
    EXPECT_EQ(*answer, c.answer) << c.what;
    // After any other answer line may hold the keys typed so far, such as "An", and means nothing.
    if (c.answer == LogInLink::Answer::kLine) {
      EXPECT_EQ(line, c.line) << c.what;
    }
    EXPECT_GE(took, c.at_least) << c.what;
  }
}

// A whole log-in on a socket pair, the caller's side typed by a thread of
// its own: each step's text awaited, then its keys sent.
class LogInTest : public ::testing::Test {
 protected:
  struct Step {
    std::string text, keys;
  };
  struct Run {
    LogInResult result;
    std::string shown;                        // what the caller was sent
    // Entry i is taken just before step i's keys are sent; there are fewer entries than steps when
    // an awaited text did not come.
    std::vector<Clock::time_point> seen;      // when each step's text came
  };

  void SetUp() override {
    // libsodium must be started before the first password is hashed.
    ASSERT_TRUE(StartSodium());
    // Stored in the game's form, because LogIn looks up what GameName returns and not what was
    // typed.
    ASSERT_TRUE(accounts_.Add({"Alice Smith", HashPassword("sesame1"), true}));
  }

  // The caller's thread fills shown and seen, the coroutine on this thread fills result; run is
  // read as a whole only after the join.
  Run LogInWith(const std::vector<Step>& steps, FailureDelays delays = {}) {
    asio::io_context io;
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Stream host(io, asio::generic::stream_protocol(AF_UNIX, 0), fds[0]);
    // New for each run, so one run's wrong passwords do not delay the next; the accounts belong to
    // the fixture and stay.
    AddressBook addresses(8, delays);
    // An exact comparison is enough even for "CAROL KING", since the name arrives in the game's
    // form.
    LogInContext context{checks_, files_, accounts_, addresses, links_, [](const std::string& name) {
                           return name == "Carol King";  // plays through a board
                         }};
    Run run;
    std::thread caller([&] {
      // Moves past each text found, so a prompt that comes again, like the second "Password? ",
      // must really be sent again.
      std::size_t from = 0;
      for (const Step& step : steps) {
        // The text can arrive split over several reads, so the search covers all that was received
        // since the last step.
        while (run.shown.find(step.text, from) == std::string::npos) {
          pollfd p{fds[1], POLLIN, 0};
          char bytes[4096];
          // Ten seconds of silence count like a closed stream.
          const ssize_t n = ::poll(&p, 1, 10000) > 0 ? ::read(fds[1], bytes, sizeof bytes) : 0;
          if (n <= 0) break;
          run.shown.append(bytes, static_cast<std::size_t>(n));
        }
        // The loop above also ends on silence or a closed stream, so the text is looked for once
        // more before the step counts as seen.
        const auto at = run.shown.find(step.text, from);
        if (at == std::string::npos) break;
        from = at + step.text.size();
        run.seen.push_back(Clock::now());
        // Without MSG_NOSIGNAL, a host that has already closed would end the whole test program
        // with SIGPIPE.
        if (::send(fds[1], step.keys.data(), step.keys.size(), MSG_NOSIGNAL) < 0) break;
      }
      ::shutdown(fds[1], SHUT_WR);  // the caller goes
    });
    asio::co_spawn(
        io,
        [&]() -> Task<void> {
          LogInLink link(host);
          run.result = co_await LogIn(link, context, "192.0.2.1");
          // Lets the caller's thread read an end of stream at once, where it would otherwise sit
          // out its poll.
          host.shutdown(Stream::shutdown_both);
        },
        asio::detached);
    io.run_for(20s);
    caller.join();
    ::close(fds[1]);
    EXPECT_EQ(run.seen.size(), steps.size()) << run.shown;
    return run;
  }

  TestDir dir_;
  AccountFile accounts_;
  LinkFile links_;
  PasswordChecks checks_{1};
  asio::thread_pool files_{1};
};

// Each wrong password makes the next check wait longer, the third ends the
// log-in. Here the first delay is a quarter second.
TEST_F(LogInTest, EachWrongPasswordMakesTheNextCheckWaitLonger) {
  const FailureDelays delays{250ms, 2s};
  // The last step has no keys: it only waits for the goodbye and notes its time.
  const Run run = LogInWith({{"Your name (first and last)? ", "Alice Smith\r"},
                             {"Password? ", "wrong1\r"},
                             {"Wrong password.\r\nPassword? ", "wrong2\r"},
                             {"Wrong password.\r\nPassword? ", "wrong3\r"},
                             {"Wrong password. That was the last try: goodbye.", ""}},
                            delays);
  ASSERT_EQ(run.seen.size(), 5u);
  EXPECT_FALSE(run.result.account);
  EXPECT_EQ(run.result.outcome, "gave 3 wrong passwords");
  // From each password sent to its answer: no wait at first, then the first
  // delay, then twice that.
  const Clock::duration second = run.seen[3] - run.seen[2], third = run.seen[4] - run.seen[3];
  EXPECT_GE(second, delays.first);
  EXPECT_GE(third, 2 * delays.first);
  // The first check is measured against the second and not a fixed time, as hashing takes longer
  // on some machines.
  EXPECT_LT(run.seen[2] - run.seen[1], second);
}

TEST_F(LogInTest, ANameIsTakenInTheGamesFormAndSaidBack) {
  // Where the caller leaves after the last step, the outcome is that he went. The awaited "Bob
  // Jones\r\nNobody" begins with the echo of his own typing, which shows that nothing was said
  // between. In the refused names, 2 + 1 + 40 characters are over the limit, and an arrow key with
  // a blank leaves no name but still costs a try.
  const struct {
    const char* what;
    std::vector<Step> steps;
    const char* outcome;
    bool logged_in;
  } cases[] = {
      {"a known name in lower case, with blanks to spare",
       {{"Your name (first and last)? ", " alice   smith \r"},
        {"You will play as Alice Smith.\r\nPassword? ", "sesame1\r"}},
       "",
       true},
      {"a new name, said back before its account is offered",
       {{"Your name (first and last)? ", "bob jones\r"},
        {"You will play as Bob Jones.\r\nNobody has that name yet. Make a new account for Bob Jones (Y/N)? [N] ",
         "n\r"},
        {"No account made.\r\n", ""}},
       "went during the log-in",
       false},
      {"a name as the game keeps it is not said back",
       {{"Your name (first and last)? ", "Bob Jones\r"}, {"Bob Jones\r\nNobody has that name yet.", "n\r"}},
       "went during the log-in",
       false},
      {"a player without an account, whatever the case",
       {{"Your name (first and last)? ", "CAROL KING\r"},
        {"You will play as Carol King.\r\nA player of this game has that name: the sysop can give you its password.",
         ""}},
       "went during the log-in",
       false},
      {"only names the game cannot keep are refused",
       {{"Your name (first and last)? ", "Alice\r"},
        {"Please type a first and a last name.", "Al " + std::string(40, 'x') + "\r"},
        {"A name has at most 40 characters.", "\x1b[A \r"},
        {"Please type a first and a last name. That was the last try: goodbye.", ""}},
       "refused 3 answers",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Run run = LogInWith(c.steps);
    EXPECT_EQ(run.result.account.has_value(), c.logged_in) << run.shown;
    if (c.logged_in) {
      EXPECT_EQ(run.result.account->name, "Alice Smith");
    } else {
      EXPECT_EQ(run.result.outcome, c.outcome) << run.shown;
    }
  }
}

// The universe menu takes a number or a code, Enter the default one; three
// answers that name none, or the caller's going, choose nothing.
TEST(ChooseUniverse, ANumberACodeOrEnterAndThreeTriesAtMost) {
  // chosen is an index, so "2" gives 1. In "4\rx\r3\r" the third try is still good; in
  // "0\rmain\r9\r3\r" three wrong answers come first and the 3 is not looked at.
  const struct {
    const char* keys;
    std::optional<std::size_t> chosen;
  } cases[] = {
      {"\r", 0},
      {"2\r", 1},
      {"nova\r", 1},
      {"Test\r", 2},
      {"4\rx\r3\r", 2},
      {"0\rmain\r9\r3\r", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    asio::io_context io;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Stream host(io, asio::generic::stream_protocol(AF_UNIX, 0), fds[0]);
    const std::string keys = c.keys;
    ASSERT_EQ(::send(fds[1], keys.data(), keys.size(), MSG_NOSIGNAL), static_cast<ssize_t>(keys.size()));
    ::shutdown(fds[1], SHUT_WR);
    // The outer optional tells whether the coroutine finished, the inner one what it chose, so a
    // hang is not taken for no choice.
    std::optional<std::optional<std::size_t>> chosen;
    const std::vector<std::string> codes = {"", "NOVA", "TEST"};
    asio::co_spawn(
        io,
        [&]() -> Task<void> {
          LogInLink link(host);
          chosen = co_await ChooseUniverse(link, codes);
          host.shutdown(Stream::shutdown_both);
        },
        asio::detached);
    io.run_for(10s);
    std::string shown;
    char bytes[4096];
    for (ssize_t n; (n = ::read(fds[1], bytes, sizeof bytes)) > 0;) shown.append(bytes, static_cast<std::size_t>(n));
    ::close(fds[1]);
    ASSERT_TRUE(chosen) << c.keys;
    EXPECT_EQ(*chosen, c.chosen) << c.keys;
    // Found at 2, right after the menu's own line break: Start() is not called here, so no telnet
    // offers come before it.
    EXPECT_EQ(shown.find("Which universe? 1 Main, 2 NOVA, 3 TEST (Enter: 1)? "), 2U) << shown;
  }
}

}  // namespace
}  // namespace dh::host
