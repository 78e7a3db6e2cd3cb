// DHHOST under callers who come and go as they like: every way a call can
// end frees its node at once, floods and pastes freeze nothing, the host's
// stop ends every connection in every state, and nodes and players stay
// taken across a killed host. Real clients (the system's ssh and telnet, TCP
// connections, a WebSocket client as the page's terminal speaks); every test
// ends with DHCHECK on its universe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <thread>

#include "DHHOST/asio.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"
#include "tests/host_run.h"

namespace dh::e2e {
namespace {

namespace asio = dh::host::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kName = "Alice Smith";
constexpr const char* kPassword = "sesame1";
constexpr const char* kPrompt = "Command? (? = HELP)";

// The page's terminal as the page speaks to it: one WebSocket, keys sent as
// messages, the screen received as they come.
class PageCaller : public Caller {
 public:
  PageCaller(const HostRun& host, const std::string& from = "127.0.0.1") : ws_(io_) {
    const auto port = static_cast<unsigned short>(std::stoi(host.page.substr(host.page.rfind(':') + 1)));
    tcp::socket& s = ws_.next_layer();
    s.open(tcp::v4());
    s.bind(tcp::endpoint(asio::ip::make_address(from), 0));
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/terminal");
    ws_.binary(true);
    Read();
  }
  bool Send(const std::string& bytes) override {
    pending_.push_back(bytes);
    if (pending_.size() == 1) Write();
    return !ended_;
  }
  // The tab closed: the browser's orderly close of the WebSocket.
  void CloseTab() {
    ws_.async_close(beast::websocket::close_code::going_away, [](const boost::system::error_code&) {});
    io_.run_for(std::chrono::seconds(2));
  }
  void Reset() {
    const linger now{1, 0};
    ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    boost::system::error_code ec;
    ws_.next_layer().close(ec);
    io_.poll();
  }

 private:
  void Read() {
    ws_.async_read_some(asio::buffer(piece_), [this](const boost::system::error_code& ec, std::size_t n) {
      received_.append(piece_, n);
      if (ec) {
        ended_ = true;
        return;
      }
      Read();
    });
  }
  void Write() {
    ws_.async_write(asio::buffer(pending_.front()), [this](const boost::system::error_code& ec, std::size_t) {
      pending_.pop_front();
      if (!ec && !pending_.empty()) Write();
    });
  }
  bool ReadSome(int timeout_ms) override {
    io_.restart();
    io_.run_one_for(std::chrono::milliseconds(timeout_ms));
    return !ended_;
  }

  asio::io_context io_;
  beast::websocket::stream<tcp::socket> ws_;
  char piece_[4096];
  std::deque<std::string> pending_;
  bool ended_ = false;
};

class HostCalls : public ::testing::Test {
 protected:
  std::unique_ptr<Caller> Open(const std::string& way, const HostRun& host, const std::string& from = "127.0.0.1") {
    if (way == "ssh") return std::make_unique<TerminalProgram>(SshClient(host, dir.work() / "known_hosts"));
    if (way == "telnet") {
      return std::make_unique<TerminalProgram>(
          std::vector<std::string>{"telnet", "127.0.0.1", std::to_string(host.telnet_port)});
    }
    if (way == "page") return std::make_unique<PageCaller>(host, from);
    return std::make_unique<Connection>(host.telnet_port, from);
  }
  // The known player's log-in, up to the command prompt.
  static bool ToThePrompt(Caller& c) {
    return LogInAs(c, kName, kPassword) && c.Steps({{"", " "}, {"turns today.", " "}, {kPrompt, ""}});
  }
  // The player's account and first call, ended at the command prompt.
  void MakePlayer(const HostRun& host) {
    Connection c(host.telnet_port);
    ASSERT_TRUE(MakeAccount(c, kName, kPassword));
    ASSERT_TRUE(c.Steps({{"Press any key to continue...", " "}, {"(y/n) [N] ?", "\r"}, {kPrompt, "QY"}}));
    ASSERT_TRUE(c.Closed());
    ASSERT_TRUE(host.WaitForLog("the game ended the call"));
  }
  GameDir dir;
};

// Each way a caller can leave, on the host's one node: the node is free and
// the game over by the time the next case logs in as the same player (who
// would be told he is on a node already, or that all nodes are busy).
TEST_F(HostCalls, EveryWayACallerLeavesEndsHisGameAndFreesHisNodeAtOnce) {
  HostRun host(dir, {"--nodes", "1"});
  MakePlayer(host);
  struct Case {
    const char* what;
    const char* way;
    std::function<void(Caller&)> leave;
    const char* logged;
  };
  auto program = [](Caller& c) -> TerminalProgram& { return static_cast<TerminalProgram&>(c); };
  // Many answers the caller does not read (every hundredth key an invalid
  // command, the rest ignored), then his end.
  const std::string unread = [] {
    std::string keys;
    for (int i = 0; i < 2000; ++i) keys += std::string(99, '\x01') + "!";
    return keys;
  }();
  const Case cases[] = {
      {"ssh: quit", "ssh",
       [&](Caller& c) {
         ASSERT_TRUE(c.Steps({{"", "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}}));
         EXPECT_EQ(program(c).Finish(), 0);  // exit status 0, not "closed by remote host"
       },
       "the game ended the call"},
      {"ssh: ~.", "ssh", [&](Caller& c) { c.Send("\r~."); EXPECT_EQ(program(c).Finish(), 255); }, "the caller hung up"},
      {"ssh: the window closed", "ssh", [&](Caller& c) { program(c).Signal(SIGHUP); program(c).Finish(); },
       "the caller hung up"},
      {"ssh: killed", "ssh", [&](Caller& c) { program(c).Signal(SIGKILL); program(c).Finish(); },
       "the caller hung up"},
      {"ssh: stops reading, then goes", "ssh",
       [&](Caller& c) {
         // Keys whose answers (110 KB) fill the terminal unread, then ssh
         // stops (reads nothing more) and is killed.
         c.Send(std::string(2000, '!'));
         program(c).Signal(SIGSTOP);
         program(c).Signal(SIGKILL);
         program(c).Finish();
       },
       "the caller hung up"},
      {"telnet: quit", "telnet",
       [&](Caller& c) {
         ASSERT_TRUE(c.Steps({{"", "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}}));
         program(c).Finish();
       },
       "the game ended the call"},
      {"telnet: the window closed", "telnet", [&](Caller& c) { program(c).Signal(SIGHUP); program(c).Finish(); },
       "the caller hung up"},
      {"tcp: reset", "tcp", [](Caller& c) { static_cast<Connection&>(c).Reset(); }, "the caller hung up"},
      {"tcp: stops reading, then goes", "tcp",
       [&](Caller& c) {
         c.Send(unread);
         static_cast<Connection&>(c).Close();
       },
       "the caller hung up"},
      {"page: quit", "page",
       [](Caller& c) {
         ASSERT_TRUE(c.Steps({{"", "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}}));
         EXPECT_TRUE(c.Closed());
       },
       "the game ended the call"},
      {"page: the tab closed", "page", [](Caller& c) { static_cast<PageCaller&>(c).CloseTab(); },
       "the caller hung up"},
      {"page: reset", "page", [](Caller& c) { static_cast<PageCaller&>(c).Reset(); }, "the caller hung up"},
      {"page: stops reading, then goes", "page",
       [&](Caller& c) {
         c.Send(unread);
         static_cast<PageCaller&>(c).Reset();
       },
       "the caller hung up"},
  };
  int ended = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto caller = Open(c.way, host);
      ASSERT_TRUE(ToThePrompt(*caller));
      c.leave(*caller);
    }
    ++ended;
    ASSERT_TRUE(host.WaitForLog(", after ", ended + 1)) << host.Log();
    const std::string log = host.Log();
    const std::string last = log.substr(log.rfind("node 1 "));
    EXPECT_THAT(last, HasSubstr(c.logged)) << last;
  }
  EXPECT_THAT(host.Log(), Not(HasSubstr("playing on another node already")));
  EXPECT_THAT(host.Log(), Not(HasSubstr("all nodes busy")));
}

// A million keys pasted at once, read while they go: the call goes on, and
// the Q and Y after them are answered.
TEST_F(HostCalls, AMillionKeyPasteOverSshAndThePageFreezesNothing) {
  HostRun host(dir, {"--nodes", "1"});
  MakePlayer(host);
  std::string paste;
  for (int i = 0; i < 10000; ++i) paste += std::string(99, '\x01') + "!";
  paste += "QY";
  for (const char* way : {"ssh", "page"}) {
    SCOPED_TRACE(way);
    auto caller = Open(way, host);
    ASSERT_TRUE(ToThePrompt(*caller));
    if (std::string(way) == "ssh") {
      // The terminal takes the keys while the test reads what comes.
      std::thread typist([&] { caller->Send(paste); });
      EXPECT_TRUE(caller->WaitFor("Ranking top 10 players...", 60)) << caller->received().substr(0, 3000);
      typist.join();
      EXPECT_EQ(static_cast<TerminalProgram&>(*caller).Finish(), 0);
    } else {
      caller->Send(paste);
      EXPECT_TRUE(caller->WaitFor("Ranking top 10 players...", 60)) << caller->received().substr(0, 3000);
      EXPECT_TRUE(caller->Closed());
    }
    EXPECT_THAT(caller->received(), HasSubstr("Invalid command."));
  }
  ASSERT_TRUE(host.WaitForLog("the game ended the call", 3)) << host.Log();
}

// The host's stop with a caller in every state: a silent telnet and a silent
// SSH connection, one stuck in its SSH key exchange, one at the log-in, one
// playing over each way in, and one who has just hung up. It exits, with
// "host stopped" in its log, every time.
TEST_F(HostCalls, TheHostStopsAtOnceWithCallersInEveryState) {
  {
    HostRun host(dir);
    MakePlayer(host);
  }
  // Fifty stops by SIGTERM, then one by SIGINT and one by SIGQUIT (SIGHUP
  // reads the boards file again: HostLinks).
  for (int run = 0; run < 52; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    HostRun host(dir);
    Connection silent_telnet(host.telnet_port, "127.0.0.2"), silent_ssh(host.ssh_port, "127.0.0.3");
    Connection exchanging(host.ssh_port, "127.0.0.4");
    exchanging.Send("SSH-2.0-Test\r\n");
    ASSERT_TRUE(exchanging.WaitFor("SSH-2.0-"));
    Connection at_log_in(host.telnet_port, "127.0.0.5");
    ASSERT_TRUE(at_log_in.WaitFor("Your name (first and last)? "));
    // One player, on a way in that changes from run to run.
    const char* ways[] = {"tcp", "ssh", "page"};
    auto playing = Open(ways[run % 3], host, "127.0.0.6");
    ASSERT_TRUE(ToThePrompt(*playing));
    {
      Connection gone(host.telnet_port, "127.0.0.7");
      ASSERT_TRUE(gone.WaitFor("Your name (first and last)? "));
    }
    host.Signal(run < 50 ? SIGTERM : run == 50 ? SIGINT : SIGQUIT);
    EXPECT_TRUE(playing->WaitFor("The host is going down; please call again later.", 5)) << playing->received();
    EXPECT_TRUE(at_log_in.WaitFor("The host is going down; please call again later.", 5));
    EXPECT_TRUE(playing->Closed(5));
    EXPECT_EQ(host.Stop(5), 0);
    EXPECT_TRUE(host.WaitForLog("host stopped", run + 2));
    if (::testing::Test::HasFailure()) break;
  }
}

// Killed outright, the host leaves a telnet caller's game playing (the door
// holds the socket): a new host sees his node busy and refuses him a second
// log-in, until his game ends.
TEST_F(HostCalls, AfterTheHostIsKilledItsSurvivingGameKeepsItsNodeAndPlayer) {
  auto host = std::make_unique<HostRun>(dir, std::vector<std::string>{"--nodes", "1"});
  MakePlayer(*host);
  Connection survivor(host->telnet_port);
  ASSERT_TRUE(ToThePrompt(survivor));
  host->Kill();
  // Its node is busy to a new host...
  host = std::make_unique<HostRun>(dir, std::vector<std::string>{"--nodes", "1"});
  {
    Connection other(host->telnet_port, "127.0.0.3");
    EXPECT_TRUE(other.WaitFor("All nodes are busy; please call again later.")) << other.received();
    EXPECT_TRUE(other.Closed());
  }
  EXPECT_EQ(host->Stop(), 0);
  // ... and so is its player, with a node to spare.
  host = std::make_unique<HostRun>(dir, std::vector<std::string>{"--nodes", "2"});
  {
    Connection again(host->telnet_port, "127.0.0.2");
    ASSERT_TRUE(again.Steps({{"Your name (first and last)? ", std::string(kName) + "\r"},
                             {"Password? ", std::string(kPassword) + "\r"},
                             {"You are playing on another node already.", ""}}));
    EXPECT_TRUE(again.Closed());
  }
  // The survivor plays on, and leaves.
  ASSERT_TRUE(survivor.Steps({{"", "D"}, {kPrompt, "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}}));
  ASSERT_TRUE(survivor.Closed());
  Connection after(host->telnet_port, "127.0.0.2");
  ASSERT_TRUE(ToThePrompt(after)) << after.received();
}

// 200 connections that say nothing, four from each of 50 addresses to the
// SSH and telnet ports, while a real caller logs in over each and plays.
TEST_F(HostCalls, AFloodOfSilentConnectionsKeepsOutNoCallerWhoTypes) {
  HostRun host(dir);
  MakePlayer(host);
  std::vector<std::unique_ptr<Connection>> flood;
  for (int a = 0; a < 50; ++a) {
    for (int i = 0; i < 4; ++i) {
      const std::string from = "127.0.3." + std::to_string(a + 1);
      flood.push_back(std::make_unique<Connection>(i % 2 == 0 ? host.telnet_port : host.ssh_port, from));
    }
  }
  for (auto& c : flood) ASSERT_FALSE(c->Closed(0)) << "a silent connection was turned away";
  for (const char* way : {"telnet", "ssh"}) {
    SCOPED_TRACE(way);
    auto caller = Open(way, host);
    ASSERT_TRUE(ToThePrompt(*caller)) << caller->received();
    ASSERT_TRUE(caller->Steps({{"", "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}}));
  }
  EXPECT_THAT(host.Log(), Not(HasSubstr("refused")));
}

}  // namespace
}  // namespace dh::e2e
