// What a caller of DHHOST meets, and what its sysop does by hand: the page
// in a real browser on a phone and a wide screen, the page's files and its
// terminal's guards, the accounts file as a sysop edits it, and the sysop's
// commands. Every test ends with DHCHECK on its universe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "testing/test_dir.h"
#include "tests/door_run.h"
#include "tests/host_run.h"

namespace dh::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kHostProgram = std::string(DRIFTHAUL_BINARY_DIR) + "/DHHOST/DHHOST";

// The page's port from its address "http://127.0.0.1:PORT/".
unsigned short PagePort(const HostRun& host) {
  return static_cast<unsigned short>(std::stoi(host.page.substr(host.page.rfind(':') + 1)));
}

// A request for the page's target, kept alive, with more header lines.
std::string Get(const std::string& target, const std::string& more = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + more + "\r\n";
}

TEST(HostLogInE2e, ThePageFitsAPhoneAndAWideScreenAndShowsWhyACallWasTurnedAway) {
  GameDir dir;
  HostRun host(dir, {"--nodes", "1"});
  const std::string shots = (dir.work() / "page").string();
  const std::string script = std::string(DRIFTHAUL_SOURCE_DIR) + "/tests/host_browser.js";
  const std::string modules = std::string(DRIFTHAUL_SOURCE_DIR) + "/web/node_modules";
  ::setenv("NODE_PATH", modules.c_str(), 1);
  const Outcome run = dir.Run("/usr/bin/env", {"node", script, host.page, shots, "Dana Scully", "dana1234"}, "", Call{});
  ::unsetenv("NODE_PATH");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_TRUE(InOrder(run.Lines(), {"Sector: 1", "To which sector? 4", "Sector: 4", "Are you sure? (y/n) [N]",
                                    "Ranking top 10 players..."}))
      << run.out;
  // The game's 80 columns where there is room, fewer on a phone (where 80
  // would make the text too small to read).
  EXPECT_THAT(run.out, HasSubstr("columns at 1366x768: 80\n"));
  std::smatch phone;
  ASSERT_TRUE(std::regex_search(run.out, phone, std::regex("columns at 390x844: ([0-9]+)\n"))) << run.out;
  EXPECT_GE(std::stoi(phone[1]), 30);
  EXPECT_LT(std::stoi(phone[1]), 80);
  for (const char* size : {"1366x768", "390x844"}) {
    EXPECT_GT(std::filesystem::file_size(shots + "-" + size + ".png"), 10000u) << size;
  }
  ASSERT_TRUE(host.WaitForLog("node 1 \"Dana Scully\" web 127.0.0.1: the game ended the call")) << host.Log();
  EXPECT_THAT(host.Log(), HasSubstr("web 127.0.0.1: all nodes busy"));
  EXPECT_EQ(dir.Player(kAlice).sector(), 4);
}

TEST(HostLogInE2e, ThePageFilesComeWithValidatorsAndItsTerminalOnlyToItsOwnPage) {
  GameDir dir;
  HostRun host(dir, {"--ssh", "off", "--telnet", "off"});
  const unsigned short port = PagePort(host);
  // Each file has its entity tag; a browser that has the file is told so.
  for (const char* file : {"/", "/page.js", "/xterm.js", "/addon-fit.js", "/xterm.css"}) {
    SCOPED_TRACE(file);
    Connection page(port);
    page.Send(Get(file));
    ASSERT_TRUE(page.WaitFor("\r\n\r\n"));
    std::smatch tag;
    const std::string first = page.received();
    ASSERT_TRUE(std::regex_search(first, tag, std::regex("\r\nETag: (\"[0-9a-f]{32}\")\r\n"))) << first;
    EXPECT_TRUE(first.starts_with("HTTP/1.1 200 OK\r\n")) << first;
    page.Send(Get(file, "If-None-Match: " + tag[1].str() + "\r\n"));
    ASSERT_TRUE(page.WaitFor("HTTP/1.1 304 Not Modified\r\n")) << page.received();
    ASSERT_TRUE(page.WaitFor("\r\n\r\n"));
    page.Send(Get(file, "If-None-Match: \"00000000000000000000000000000000\"\r\n"));
    EXPECT_TRUE(page.WaitFor("HTTP/1.1 200 OK\r\n")) << page.received();
  }
  // A WebSocket from another site's page is refused; the page's own, and a
  // program that is no browser (no Origin), get the terminal.
  const std::string page_origin = "http://127.0.0.1:" + std::to_string(port);
  const struct {
    std::string origin;
    const char* answer;
  } upgrades[] = {
      {"Origin: http://evil.example\r\n", "HTTP/1.1 403 Forbidden\r\n"},
      {"Origin: " + page_origin + ".evil.example\r\n", "HTTP/1.1 403 Forbidden\r\n"},
      {"Origin: " + page_origin + "\r\n", "HTTP/1.1 101 Switching Protocols\r\n"},
      {"", "HTTP/1.1 101 Switching Protocols\r\n"},
  };
  for (const auto& u : upgrades) {
    SCOPED_TRACE(u.origin);
    Connection terminal(port);
    terminal.Send("GET /terminal HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  "Sec-WebSocket-Version: 13\r\n" +
                  u.origin + "\r\n");
    EXPECT_TRUE(terminal.WaitFor(u.answer)) << terminal.received();
    if (std::string(u.answer).find("403") != std::string::npos) {
      EXPECT_TRUE(terminal.Closed());
      EXPECT_THAT(terminal.received(), Not(HasSubstr("Your name")));
    } else {
      EXPECT_TRUE(terminal.WaitFor("Your name (first and last)? ")) << terminal.received();
    }
  }
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_THAT(host.Log(), HasSubstr("web 127.0.0.1: refused: a terminal asked for by another site's page"));
}

TEST(HostLogInE2e, AnAddressHasSixteenPageConnectionsAtOnce) {
  GameDir dir;
  HostRun host(dir, {"--ssh", "off", "--telnet", "off"});
  const unsigned short port = PagePort(host);
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < 16; ++i) {
    held.push_back(std::make_unique<Connection>(port, "127.0.0.5"));
    held.back()->Send(Get("/page.js"));
    ASSERT_TRUE(held.back()->WaitFor("HTTP/1.1 200 OK\r\n")) << i;
  }
  // The seventeenth is closed unanswered; another address is not held up.
  Connection seventeenth(port, "127.0.0.5");
  seventeenth.Send(Get("/page.js"));
  EXPECT_TRUE(seventeenth.Closed());
  EXPECT_EQ(seventeenth.received(), "");
  Connection other(port, "127.0.0.6");
  other.Send(Get("/page.js"));
  EXPECT_TRUE(other.WaitFor("HTTP/1.1 200 OK\r\n"));
  // Once one of the sixteen has gone, the address has a place again.
  held.front()->Close();
  bool served = false;
  for (int tries = 0; tries < 100 && !served; ++tries) {
    Connection again(port, "127.0.0.5");
    again.Send(Get("/page.js"));
    served = again.WaitFor("HTTP/1.1 200 OK\r\n", 1);
  }
  EXPECT_TRUE(served);
}

TEST(HostLogInE2e, AHandEditedAccountsFileCostsOnlyItsDamagedLinesAndTheSysopIsTold) {
  GameDir dir;
  const Outcome help = dir.Run(kHostProgram, {"--help"}, "", Call{});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("--add"));
  EXPECT_EQ(help.err, "");
  // Accounts made in advance, the names taken as the game keeps them.
  for (const char* name : {"alice smith", "Bob  Jones", "Dan Brown"}) {
    const Outcome add = dir.Run(kHostProgram, {"--add", name}, "sesame1\nsesame1\n", Call{});
    EXPECT_EQ(add.status, 0) << add.err;
  }
  const Outcome again = dir.Run(kHostProgram, {"--add=Alice Smith"}, "sesame1\nsesame1\n", Call{});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "DHHOST: \"Alice Smith\" has an account already (DHHOST --reset sets its password)\n");
  EXPECT_THAT(dir.File("DHHOST.LOG"), HasSubstr("\"Alice Smith\": new account by DHHOST --add"));

  // The sysop's editor: CR LF ends, blank lines, Dan's hash cut short, and a
  // line that is no account at all.
  std::string edited;
  for (std::string rest = dir.File("DHHOST.ACC"); !rest.empty();) {
    std::string line = rest.substr(0, rest.find('\n'));
    rest.erase(0, line.size() + 1);
    if (line.find("Dan Brown") != std::string::npos) line.resize(line.size() - 5);
    edited += line + "\r\n\r\n";
  }
  PutFile(dir.path() / "DHHOST.ACC", edited + "Carol King\r\n\r\n");
  {
    HostRun host(dir);
    const std::vector<std::string> told = {
        "DHHOST.ACC line 5 cannot be read: its password hash is damaged; "
        "\"Dan Brown\" cannot log in until DHHOST --reset gives a password",
        "DHHOST.ACC line 7 cannot be read: it is not a colour flag, a name and a password hash, apart by tabs; "
        "the line is passed over"};
    for (const std::string& line : told) {
      EXPECT_THAT(host.Errors(), HasSubstr("DHHOST: " + line + "\n"));
      EXPECT_THAT(host.Log(), HasSubstr(line + "\n"));
    }
    for (const char* name : {"Alice Smith", "Bob Jones"}) {
      Connection c(host.telnet_port);
      EXPECT_TRUE(LogInAs(c, name, "sesame1")) << name;
    }
    Connection dan(host.telnet_port);
    EXPECT_TRUE(dan.Steps({{"Your name (first and last)? ", "Dan Brown\r"},
                           {"The host cannot log you in just now; please call again later.", ""}}));
    EXPECT_TRUE(dan.Closed());
    ASSERT_TRUE(host.WaitForLog("\"Dan Brown\" telnet 127.0.0.1: not logged in: the accounts cannot be used: "
                                "./DHHOST.ACC: line 5, the account of \"Dan Brown\", cannot be used: "
                                "its password hash is damaged"))
        << host.Log();
  }
  // The sysop mends Dan's line; the rest of his edit stays as it was.
  const Outcome reset = dir.Run(kHostProgram, {"--reset", "dan brown"}, "danny99\ndanny99\n", Call{});
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(reset.out, "The password of Dan Brown is set.\n");
  EXPECT_THAT(dir.File("DHHOST.LOG"), HasSubstr("\"Dan Brown\": password set by DHHOST --reset"));
  EXPECT_THAT(dir.File("DHHOST.ACC"), HasSubstr("\n\nCarol King\n\n"));
  HostRun host(dir);
  EXPECT_THAT(host.Errors(), Not(HasSubstr("line 5")));
  Connection dan(host.telnet_port);
  EXPECT_TRUE(LogInAs(dan, "Dan Brown", "danny99"));
}

}  // namespace
}  // namespace dh::e2e
