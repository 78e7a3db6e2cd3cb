#include "DHHOST/login.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    std::chrono::milliseconds after;
    std::string keys;
  };
  const struct {
    const char* what;
    std::vector<Typed> typed;
    LogInLink::Answer answer;
    std::string line;  // when the answer is a line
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
    io.run_for(5s);
    ASSERT_TRUE(answer.has_value()) << c.what;
    EXPECT_EQ(*answer, c.answer) << c.what;
    if (c.answer == LogInLink::Answer::kLine) {
      EXPECT_EQ(line, c.line) << c.what;
    }
    EXPECT_GE(took, c.at_least) << c.what;
  }
}

}  // namespace
}  // namespace dh::host
