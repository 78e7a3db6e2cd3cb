// DHHOST with real clients: the system's telnet and ssh on a pseudo-terminal,
// plain TCP connections for what no client would send, and the system's
// Chromium for the page. Every test ends with DHCHECK on its universe.
#include <signal.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "store/test_dir.h"
#include "tests/door_run.h"
#include "tests/host_run.h"

namespace dh::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class HostE2e : public ::testing::Test {
 protected:
  // The telnet client on this host.
  std::vector<std::string> Telnet(const HostRun& host) { return {"telnet", "127.0.0.1", std::to_string(host.telnet_port)}; }
  std::vector<std::string> Ssh(const HostRun& host, const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {"ssh", "-F", "/dev/null", "-p", std::to_string(host.ssh_port),
                                     "-o", "StrictHostKeyChecking=accept-new",
                                     "-o", "UserKnownHostsFile=" + (dir.work() / "known_hosts").string(),
                                     "-o", "BatchMode=yes", "-o", "LogLevel=ERROR", "127.0.0.1"};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  }
  GameDir dir;
};

// A new caller's log-in at a terminal (plain text), up to the game's banner.
void NewCaller(TerminalProgram& t, const std::string& name, const std::string& password) {
  ASSERT_TRUE(t.WaitFor("Your name (first and last)? ")) << t.out();
  t.Type(name + "\r");
  ASSERT_TRUE(t.WaitFor("(Y/N)? [N] ")) << t.out();
  t.Type("y\r");
  ASSERT_TRUE(t.WaitFor("Choose a password (at least 6 characters)? ")) << t.out();
  t.Type(password + "\r");
  ASSERT_TRUE(t.WaitFor("The same password again? ")) << t.out();
  t.Type(password + "\r");
  ASSERT_TRUE(t.WaitFor("Do you want ANSI colour (Y/N)? [Y] ")) << t.out();
  t.Type("n\r");
  ASSERT_TRUE(t.WaitFor("Drifthaul (v.ii)")) << t.out();
}

// Leaves the game from its command prompt; the client then ends.
void Quit(TerminalProgram& t) {
  ASSERT_TRUE(t.WaitFor("Command? (? = HELP)")) << t.out();
  t.Type("Q");
  ASSERT_TRUE(t.WaitFor("Are you sure?")) << t.out();
  t.Type("Y");
  ASSERT_TRUE(t.WaitFor("Ranking top 10 players...")) << t.out();
  t.Finish();
}

TEST_F(HostE2e, ATelnetCallerMakesAnAccountPlaysAndIsKnownByHisPasswordOnly) {
  HostRun host(dir);
  {
    TerminalProgram t(Telnet(host));
    NewCaller(t, "Alice Smith", "sesame1");
    ASSERT_TRUE(t.WaitFor("Press any key to continue...")) << t.out();
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor("<Welcome Alice Smith!>")) << t.out();
    ASSERT_TRUE(t.WaitFor("Do you want instructions (y/n) [N] ?")) << t.out();
    t.Type("\r");
    for (const char* to : {"3", "1"}) {
      ASSERT_TRUE(t.WaitFor("Command? (? = HELP)")) << t.out();
      t.Type("M");
      ASSERT_TRUE(t.WaitFor("To which sector?")) << t.out();
      t.Type(std::string(to) + "\r");
      ASSERT_TRUE(t.WaitFor(std::string("Sector: ") + to)) << t.out();
    }
    ASSERT_TRUE(t.WaitFor("Command? (? = HELP)")) << t.out();
    t.Type("P");
    for (const char* question : {"How many holds do you want to buy [0]? ", "How many fighters do you want to buy?",
                                 "How many turns do you want to buy [0]? "}) {
      ASSERT_TRUE(t.WaitFor(question)) << t.out();
      t.Type("0\r");
    }
    Quit(t);
  }
  ASSERT_TRUE(host.WaitForLog("\"Alice Smith\" telnet 127.0.0.1: the game ended the call")) << host.Log();
  EXPECT_EQ(dir.Player(kAlice).name(), "Alice Smith");
  EXPECT_EQ(dir.Player(kAlice).sector(), 1);
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 27);  // two moves and the docking
  {
    TerminalProgram t(Telnet(host));
    ASSERT_TRUE(t.WaitFor("Your name (first and last)? ")) << t.out();
    t.Type("Alice Smith\r");
    ASSERT_TRUE(t.WaitFor("Password? ")) << t.out();
    t.Type("sesame1\r");
    ASSERT_TRUE(t.WaitFor("Press any key to continue...")) << t.out();
    t.Type(" ");
    ASSERT_TRUE(t.WaitFor("You have [ 27 ] turns today.")) << t.out();
    t.Type(" ");
    Quit(t);
    EXPECT_THAT(t.out(), Not(HasSubstr("sesame1")));  // never echoed
  }
  {
    TerminalProgram t(Telnet(host));
    ASSERT_TRUE(t.WaitFor("Your name (first and last)? ")) << t.out();
    t.Type("Alice Smith\r");
    for (const char* wrong : {"sesame2", "Sesame1", "sesame"}) {
      ASSERT_TRUE(t.WaitFor("Password? ")) << t.out();
      t.Type(std::string(wrong) + "\r");
    }
    ASSERT_TRUE(t.WaitFor("Wrong password. That was the last try: goodbye.")) << t.out();
    t.Finish();
    EXPECT_THAT(t.out(), Not(HasSubstr("<Welcome")));
  }
  EXPECT_EQ(host.Stop(), 0);
  const std::string log = host.Log();
  EXPECT_THAT(log, HasSubstr("\"Alice Smith\" telnet 127.0.0.1: new account"));
  EXPECT_THAT(log, HasSubstr("\"Alice Smith\" telnet 127.0.0.1: not logged in: gave 3 wrong passwords"));
  EXPECT_TRUE(std::regex_search(log, std::regex("node 1 \"Alice Smith\" telnet 127\\.0\\.0\\.1: the game ended the "
                                                "call, after 00:00:[0-9][0-9]\n")))
      << log;
  // The accounts hold a hash, readable by the host's user alone.
  const std::string accounts = dir.File("DHHOST.ACC");
  EXPECT_THAT(accounts, HasSubstr("0\tAlice Smith\t$argon2id$"));
  EXPECT_THAT(accounts, Not(HasSubstr("sesame1")));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "DHHOST.ACC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace dh::e2e
