// DHHOST with real clients: the system's telnet and ssh on a pseudo-terminal,
// plain TCP connections for what no client would send, and the system's
// Chromium for the page. Every test ends with DHCHECK on its universe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <regex>
#include <thread>

#include "DHHOST/asio.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"
#include "tests/host_run.h"

namespace dh::e2e {
namespace {

namespace asio = dh::host::asio;
namespace beast = boost::beast;
using ::testing::HasSubstr;
using ::testing::Not;

// Holds what the tests share: one game directory and the command lines of the system's clients. A
// test starts its own HostRun on dir, often several in turn, and reaches it through the ports that
// HostRun gives, so no port is fixed here.
class HostE2e : public ::testing::Test {
 protected:
  // The telnet client on this host.
  std::vector<std::string> Telnet(const HostRun& host) {
    return {"telnet", "127.0.0.1", std::to_string(host.telnet_port)};
  }
  // The SSH client on this host: its options, the host, a command.
  std::vector<std::string> Ssh(const HostRun& host, const std::vector<std::string>& options = {},
                               const std::vector<std::string>& command = {}) {
    // The known_hosts file lies in the test's work directory, so the host key taken by one client
    // of a test is known to the next client of the same test.
    return SshClient(host, dir.work() / "known_hosts", options, command);
  }
  // A member of the fixture, so it outlives the hosts and callers a test body declares: these are
  // destroyed first, while their directory still exists.
  GameDir dir;
};

// From a new player's first screen to the command prompt: the banner's
// pause and no instructions.
const std::vector<std::pair<std::string, std::string>> kToThePrompt = {
    {"Press any key to continue...", " "}, {"Do you want instructions (y/n) [N] ?", "\r"}, {"Command? (? = HELP)", ""}};
// At a known player's first screen, to the command prompt: the banner's and
// the turns' pauses.
std::vector<std::pair<std::string, std::string>> Known(int turns) {
  // For use once the banner's pause is on the screen: the first pair waits for no text and just
  // sends the key. turns is the count the game must show, so a wrong count fails here. A new
  // player has 30: after one move Known(29) fits, after two moves and a docking Known(27).
  return {{"", " "}, {"You have [ " + std::to_string(turns) + " ] turns today.", " "}, {"Command? (? = HELP)", ""}};
}
// A move from the command prompt to the next one.
std::vector<std::pair<std::string, std::string>> Move(int to) {
  // Starts and ends at the command prompt, so moves can follow one another. The sector's own line
  // is waited for before the prompt, which ties the prompt to the arrival and not to a refused
  // move.
  return {{"", "M"},
          {"To which sector?", std::to_string(to) + "\r"},
          {"Sector: " + std::to_string(to), ""},
          {"Command? (? = HELP)", ""}};
}
// Leaves the game from its command prompt.
const std::vector<std::pair<std::string, std::string>> kQuit = {
    {"", "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}};

// Three telnet calls to one host: the first makes the account and uses three turns, the second
// finds the same player with the turns he left, and the third gives a wrong password. The log and
// the accounts file are looked at once the host has stopped.
TEST_F(HostE2e, ATelnetCallerMakesAnAccountPlaysAndIsKnownByHisPasswordOnly) {
  HostRun host(dir);
  {
    TerminalProgram t(Telnet(host));
    ASSERT_TRUE(MakeAccount(t, "Alice Smith", "sesame1"));
    ASSERT_TRUE(t.Steps(kToThePrompt));
    ASSERT_TRUE(t.Steps(Move(3)));
    ASSERT_TRUE(t.Steps(Move(1)));
    ASSERT_TRUE(t.Steps({{"", "P"},
                         {"How many holds do you want to buy [0]? ", "0\r"},
                         {"How many fighters do you want to buy?", "0\r"},
                         {"How many turns do you want to buy [0]? ", "0\r"},
                         {"Command? (? = HELP)", ""}}));
    ASSERT_TRUE(t.Steps(kQuit));
    t.Finish();
  }
  // The client may be gone before the host has noted the end of the call. Waiting for this line
  // puts the reads of the player's record below after the end of his game.
  ASSERT_TRUE(host.WaitForLog("\"Alice Smith\" telnet 127.0.0.1: the game ended the call")) << host.Log();
  EXPECT_EQ(dir.Player(kAlice).name(), "Alice Smith");
  EXPECT_EQ(dir.Player(kAlice).sector(), 1);
  EXPECT_EQ(dir.Player(kAlice).turns_left(), 27);  // two moves and the docking
  {
    TerminalProgram t(Telnet(host));
    ASSERT_TRUE(LogInAs(t, "Alice Smith", "sesame1"));
    // The same 27 as in the stored record, now as the game itself shows it to a caller who logged
    // in by password.
    ASSERT_TRUE(t.Steps(Known(27)));
    ASSERT_TRUE(t.Steps(kQuit));
    t.Finish();
    EXPECT_THAT(t.received(), Not(HasSubstr("sesame1")));  // never echoed
  }
  {
    // The password differs from the right one in the case of its first letter alone. The last step
    // expects the notice and a new prompt in one piece: the caller is asked again, not dropped.
    TerminalProgram t(Telnet(host));
    // (Three wrong ones and the growing wait between them: LogInTest.)
    ASSERT_TRUE(t.Steps({{"Your name (first and last)? ", "Alice Smith\r"},
                         {"Password? ", "Sesame1\r"},
                         {"Wrong password.\r\nPassword? ", ""}}));
    // The game's title has not been shown, so a wrong password started no game.
    EXPECT_THAT(t.received(), Not(HasSubstr("Drifthaul (v.ii)")));
  }
  // The client went out of scope while the second password prompt waited, and the host logs that
  // as a caller who left, not as a failed password.
  ASSERT_TRUE(host.WaitForLog("\"Alice Smith\" telnet 127.0.0.1: not logged in: went during the log-in")) << host.Log();
  EXPECT_EQ(host.Stop(), 0);
  const std::string log = host.Log();
  EXPECT_THAT(log, HasSubstr("\"Alice Smith\" telnet 127.0.0.1: new account"));
  // The pattern wants zero hours and zero minutes, so the first or the second call must have taken
  // less than a minute. The dots of the address are escaped to match dots alone.
  EXPECT_TRUE(std::regex_search(log, std::regex("node 1 \"Alice Smith\" telnet 127\\.0\\.0\\.1: the game ended the "
                                                "call, after 00:00:[0-9][0-9]\n")))
      << log;
  // The accounts hold a hash, readable by the host's user alone.
  const std::string accounts = dir.File("DHHOST.ACC");
  EXPECT_THAT(accounts, HasSubstr("0\tAlice Smith\t$argon2id$"));
  EXPECT_THAT(accounts, Not(HasSubstr("sesame1")));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "DHHOST.ACC").c_str(), &st), 0);
  // The mask drops the file type that st_mode also carries; what is left must be reading and
  // writing for the owner and nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Two hosts run one after the other on the same directory. The first makes the account and its
// key; the second must show the same key and know the same player.
TEST_F(HostE2e, AnSshCallerMakesAnAccountPlaysAndLeavesAndAWrongPasswordIsRefused) {
  std::string fingerprint;
  unsigned short port = 0;
  {
    HostRun host(dir);
    // ssh files a host key under address and port when the port is not the usual one. The second
    // host therefore has to listen on this same port, or the strict client below would find no key
    // for it.
    port = host.ssh_port;
    TerminalProgram t(Ssh(host));
    ASSERT_TRUE(MakeAccount(t, "Bob Jones", "bobby99"));
    ASSERT_TRUE(t.Steps(kToThePrompt));
    ASSERT_TRUE(t.Steps(Move(2)));
    ASSERT_TRUE(t.Steps(kQuit));
    t.Finish();
    ASSERT_TRUE(host.WaitForLog("node 1 \"Bob Jones\" ssh 127.0.0.1: the game ended the call")) << host.Log();
    // No commands, no subsystem (SFTP) and no forwarding: refused before any log-in.
    const std::pair<std::vector<std::string>, std::vector<std::string>> others[] = {
        {{}, {"ls"}}, {{"-s"}, {"sftp"}}, {{"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:9"}, {}}};
    // ExitOnForwardFailure matters in the last case: with -N there is no command to end, so
    // without it the client would stay connected after its forwarding was refused, and Finish
    // would have no exit to report.
    for (const auto& [options, command] : others) {
      TerminalProgram refused(Ssh(host, options, command));
      EXPECT_NE(refused.Finish(), 0) << ::testing::PrintToString(options) << ::testing::PrintToString(command);
      // The host's first question never came, so the refusal came before the log-in and not from
      // it.
      EXPECT_THAT(refused.received(), Not(HasSubstr("Your name")));
    }
    std::smatch m;
    // Kept in a variable because the matches in m point into this string; they would dangle if it
    // were a temporary.
    const std::string said = FileBytes(dir.work() / "host.out");
    // The group stops before the closing parenthesis, which the pattern asks for separately, so
    // fingerprint is "SHA256:" and the digest with nothing after it.
    ASSERT_TRUE(std::regex_search(said, m, std::regex("host key (SHA256:\\S+)\\)"))) << said;
    fingerprint = m[1];
  }
  EXPECT_EQ(dir.Player(kAlice).name(), "Bob Jones");
  EXPECT_EQ(dir.Player(kAlice).sector(), 2);
  // The host keeps its key: a client that knows it takes it again.
  HostRun host(dir, {"--ssh", "127.0.0.1:" + std::to_string(port)});
  EXPECT_THAT(FileBytes(dir.work() / "host.out"), HasSubstr(fingerprint));
  std::vector<std::string> strict = Ssh(host);
  // With "yes" ssh refuses a host whose key is unknown or changed, where "accept-new" would take
  // an unknown one. Reaching the name prompt then proves that the key is the stored one.
  // std::replace compares whole arguments, so the old text has to be spelled exactly as SshClient
  // spells it.
  std::replace(strict.begin(), strict.end(), std::string("StrictHostKeyChecking=accept-new"),
               std::string("StrictHostKeyChecking=yes"));
  TerminalProgram t(strict);
  // A wrong password and then the right one on the same connection: the first failure does not use
  // up the call.
  ASSERT_TRUE(t.Steps({{"Your name (first and last)? ", "Bob Jones\r"},
                       {"Password? ", "bobby98\r"},
                       {"Wrong password.", ""},
                       {"Password? ", "bobby99\r"},
                       {"Press any key to continue...", ""}}));
  // 30 turns less the one move made under the first host: the player's state outlives the host as
  // the key does.
  ASSERT_TRUE(t.Steps(Known(29)));
  EXPECT_THAT(t.received(), HasSubstr("<Welcome Bob Jones!>"));
  ASSERT_TRUE(t.Steps(kQuit));
  t.Finish();
  EXPECT_EQ(host.Stop(), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "DHHOST.KEY").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HostE2e, TwoCallersPlayOnTwoNodesAtOnceAndACallerOnlyOnOne) {
  HostRun host(dir);
  // Different loopback addresses, so that the log lines below tell one caller from the other.
  Connection alice(host.telnet_port, "127.0.0.2"), bob(host.telnet_port, "127.0.0.3");
  ASSERT_TRUE(MakeAccount(alice, "Alice Smith", "sesame1"));
  // Alice's game must be up before Bob logs in: this order is what gives her node 1 and him node
  // 2, on which the files and the log lines below depend.
  ASSERT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.received();
  ASSERT_TRUE(MakeAccount(bob, "Bob Jones", "bobby99"));
  ASSERT_TRUE(bob.WaitFor("Press any key to continue...")) << bob.received();
  // Comm type 2 on handle 3, the caller, 60 minutes, plain text, node 1.
  EXPECT_EQ(FileBytes(dir.path() / "node-1" / "DOOR32.SYS"),
            "2\r\n3\r\n115200\r\nDrifthaul host\r\n1\r\nAlice Smith\r\nAlice Smith\r\n10\r\n60\r\n0\r\n1\r\n");
  EXPECT_THAT(FileBytes(dir.path() / "node-2" / "DOOR32.SYS"), HasSubstr("\r\nBob Jones\r\n"));
  // Alice again, from elsewhere, while she plays.
  Connection again(host.telnet_port, "127.0.0.4");
  EXPECT_TRUE(again.Steps({{"Your name (first and last)? ", "Alice Smith\r"},
                           {"Password? ", "sesame1\r"},
                           {"You are playing on another node already.", ""}}));
  // The password was right, so what turns this call away is the game Alice already has, and the
  // host then closes the connection itself.
  EXPECT_TRUE(again.Closed());
  // The keys are sent in one go, without waiting for each question: the space ends the banner's
  // pause and the return declines the instructions. "QY" likewise quits and confirms before the
  // confirmation is asked for.
  for (Connection* c : {&alice, &bob}) {
    c->Send(" \r\n");
    ASSERT_TRUE(c->WaitFor("Command? (? = HELP)")) << c->received();
    c->Send("QY");
    EXPECT_TRUE(c->Closed()) << c->received();
  }
  ASSERT_TRUE(host.WaitForLog("node 2 \"Bob Jones\" telnet 127.0.0.3: the game ended the call")) << host.Log();
  ASSERT_TRUE(host.WaitForLog("node 1 \"Alice Smith\" telnet 127.0.0.2: the game ended the call")) << host.Log();
  EXPECT_THAT(host.Log(), HasSubstr("\"Alice Smith\" telnet 127.0.0.4: refused: playing on another node already"));
}

TEST_F(HostE2e, WhenAllNodesAreBusyACallerIsToldSoAndLetGo) {
  HostRun host(dir, {"--nodes", "1"});
  Connection alice(host.telnet_port);
  ASSERT_TRUE(MakeAccount(alice, "Alice Smith", "sesame1"));
  // Her game's first screen shows that the single node is taken; Bob must not connect before that.
  ASSERT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.received();
  Connection bob(host.telnet_port, "127.0.0.3");
  EXPECT_TRUE(bob.WaitFor("All nodes are busy; please call again later.")) << bob.received();
  EXPECT_TRUE(bob.Closed());
  // He is turned away before the log-in, so he does not type a name and password for nothing.
  EXPECT_THAT(bob.received(), Not(HasSubstr("Your name")));
  EXPECT_THAT(host.Log(), HasSubstr("telnet 127.0.0.3: all nodes busy"));
}

// A caller drops at three points: while choosing a password, in the game, and with an SSH client
// that dies. As there is one node, every log-in that follows also shows that the node before it
// was given back.
TEST_F(HostE2e, ACallerWhoDropsDuringTheLogInOrTheCallFreesHisNode) {
  HostRun host(dir, {"--nodes", "1"});
  {
    Connection c(host.telnet_port);
    ASSERT_TRUE(c.WaitFor("Your name (first and last)? "));
    // Name, consent to a new account and the first three letters of a password, sent ahead of the
    // questions. The password has no line end, so the connection drops with it half typed.
    c.Send("Alice Smith\r\ny\r\nses");
    ASSERT_TRUE(c.WaitFor("Choose a password"));
  }
  ASSERT_TRUE(host.WaitForLog("\"Alice Smith\" telnet 127.0.0.1: not logged in: went during the log-in")) << host.Log();
  {
    Connection c(host.telnet_port);
    // Making the same account again works because the broken log-in left none behind under that
    // name.
    ASSERT_TRUE(MakeAccount(c, "Alice Smith", "sesame1"));
    ASSERT_TRUE(c.Steps(kToThePrompt));
    ASSERT_TRUE(c.Steps(Move(3)));
  }
  ASSERT_TRUE(host.WaitForLog("node 1 \"Alice Smith\" telnet 127.0.0.1: the caller hung up")) << host.Log();
  // The move counts although the caller hung up without quitting.
  EXPECT_EQ(dir.Player(kAlice).sector(), 3);
  // The one node is free again.
  Connection c(host.telnet_port);
  ASSERT_TRUE(LogInAs(c, "Alice Smith", "sesame1"));
  c.Close();
  // The second such line: the first came from the drop after the move to sector 3.
  ASSERT_TRUE(host.WaitForLog("node 1 \"Alice Smith\" telnet 127.0.0.1: the caller hung up, after", 2)) << host.Log();
  // An SSH caller whose client dies in the middle of his call.
  {
    TerminalProgram ssh(Ssh(host));
    ASSERT_TRUE(LogInAs(ssh, "Alice Smith", "sesame1"));
    // 29, since the one move of the dropped call was paid for and the call after it ended before
    // any other.
    ASSERT_TRUE(ssh.Steps(Known(29)));
  }
  ASSERT_TRUE(host.WaitForLog("node 1 \"Alice Smith\" ssh 127.0.0.1: the caller hung up, after")) << host.Log();
}

TEST_F(HostE2e, AGameKilledOnItsNodeFreesItAndTheHostGoesOn) {
  HostRun host(dir, {"--nodes", "1"});
  Connection alice(host.telnet_port);
  ASSERT_TRUE(MakeAccount(alice, "Alice Smith", "sesame1"));
  ASSERT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.received();
  // -f matches against the whole command line. The directory in the pattern keeps out games of
  // other tests that may be running at the same time.
  const Outcome found = dir.Run("/usr/bin/pgrep", {"-f", "DH500T --dir " + dir.path().string()}, "", Call{});
  // pgrep gives 0 when it found a process, so found.out holds a number for stoi, which reads the
  // first one and stops at the line end.
  ASSERT_EQ(found.status, 0) << found.err;
  ::kill(std::stoi(found.out), SIGKILL);
  EXPECT_TRUE(alice.Closed());
  ASSERT_TRUE(host.WaitForLog("node 1 \"Alice Smith\" telnet 127.0.0.1: the game was killed by signal 9"))
      << host.Log();
  Connection again(host.telnet_port);
  // With a single node this shows two things at once: the node is free again, and the player no
  // longer counts as playing.
  EXPECT_TRUE(LogInAs(again, "Alice Smith", "sesame1"));
}

// First four kinds of bad input, each on its own connection, then the limit on connections from
// one address, and last a normal caller, who must still get a game from the same host.
TEST_F(HostE2e, GarbageAndFloodsAtTheLogInEndOnlyTheirOwnConnection) {
  HostRun host(dir);
  struct Case {
    const char* what;
    std::string bytes;
    const char* answer;
  };
  // Each answer must come before the connection closes. In the first case the fourth line starts
  // with cursor keys and two backspaces on an empty line; they leave nothing behind, and "z q"
  // comes out as the name Z Q. In the third, replace(0, 0, ...) removes nothing and so puts 3000
  // letters and a line end before the 20000 empty lines.
  const Case cases[] = {
      {"control bytes, escapes and telnet commands in names",
       std::string("\x01\x1b[31m\xff\xfb\x18\xff\xfa\x18\x01\xff\xf0\x7f\x80\xfe") + "x\r\n" + "y z\r\n" + "\t\r\n" +
           "\x1bOA\x1b[1;5D\x08\x08z q\r\n" + "n\r\n",
       "Make a new account for Z Q (Y/N)? [N] n\r\nNo account made. That was the last try: goodbye."},
      {"a long line without an end", std::string(100000, 'A'), "That is too long. That was the last try: goodbye."},
      {"lines as fast as they come", std::string(20000, '\n').replace(0, 0, std::string(3000, 'x') + "\n"),
       "That was the last try: goodbye."},
      {"a binary flood",
       [] {
         std::string b;
         // 7919 leaves 239 when divided by 256. That is odd, so every 256 bytes in a row hold each
         // byte value once: 0, 239, 222, 205 and so on, line ends and telnet's 255 among them. The
         // product reaches 2,375,692,081, too much for a 32-bit int but not for an unsigned one.
         for (unsigned i = 0; i < 300000; ++i) b += static_cast<char>(i * 7919 % 256);
         return b;
       }(),
       "goodbye."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop, so it is gone before the next case connects and the four cases do
    // not add up against the limit for one address.
    Connection flood(host.telnet_port, "127.0.0.9");
    ASSERT_TRUE(flood.WaitFor("Your name (first and last)? ")) << c.what;
    flood.Send(c.bytes);
    EXPECT_TRUE(flood.WaitFor(c.answer)) << c.what << "\n" << flood.received().substr(0, 2000);
    EXPECT_TRUE(flood.Closed()) << c.what;
    // No piece of the input was taken for the name of a known player.
    EXPECT_THAT(flood.received(), Not(HasSubstr("Password?"))) << c.what;
  }
  // Five connections from one address: the fifth is turned away, and
  // another address is not.
  std::vector<std::unique_ptr<Connection>> held;
  // Four is the most one address may hold. Waiting for the prompt on each makes sure the host has
  // counted it before the fifth arrives.
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Connection>(host.telnet_port, "127.0.0.10"));
    ASSERT_TRUE(held.back()->WaitFor("Your name (first and last)? "));
  }
  Connection fifth(host.telnet_port, "127.0.0.10");
  EXPECT_TRUE(fifth.WaitFor("Too many callers from your address or logging in")) << fifth.received();
  EXPECT_TRUE(fifth.Closed());
  Connection alice(host.telnet_port, "127.0.0.11");
  ASSERT_TRUE(MakeAccount(alice, "Alice Smith", "sesame1"));
  EXPECT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.received();
  alice.Close();
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_THAT(host.Log(), HasSubstr("telnet 127.0.0.10: refused: too many connections"));
  EXPECT_EQ(host.Errors(), "");
}

TEST_F(HostE2e, ANewAccountCannotTakeAPlayerWhoPlaysWithoutOneButTheSysopCanGiveHimAPassword) {
  // Played directly, without a host: this makes a player in the universe who has no account, the
  // state the whole test is about.
  Call carol;
  carol.keys = std::string(kNewPlayer) + "QY";
  carol.caller = "Carol King";
  ASSERT_EQ(dir.Play(carol).status, 0);
  {
    HostRun host(dir);
    Connection c(host.telnet_port);
    ASSERT_TRUE(c.WaitFor("Your name (first and last)? "));
    c.Send("Carol King\r\n");
    EXPECT_TRUE(c.WaitFor("A player of this game has that name: the sysop can give you its password.")) << c.received();
    EXPECT_THAT(c.received(), Not(HasSubstr("Make a new account")));
  }
  const std::string host_program = std::string(DRIFTHAUL_BINARY_DIR) + "/DHHOST/DHHOST";
  // --reset reads the new password twice from its standard input. A name with neither an account
  // nor a player is refused, so a mistyped name does not make an account.
  const Outcome nobody = dir.Run(host_program, {"--reset", "Dan Brown"}, "secret9\nsecret9\n", Call{});
  EXPECT_EQ(nobody.status, 2);
  EXPECT_EQ(nobody.err, "DHHOST: nobody called \"Dan Brown\" has an account or plays in a universe of this host\n");
  const Outcome differ = dir.Run(host_program, {"--reset", "Carol King"}, "secret9\nsecret8\n", Call{});
  EXPECT_EQ(differ.status, 2);
  // Two passwords that differ leave nothing written: the accounts file has not even been created.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "DHHOST.ACC"));
  const Outcome reset = dir.Run(host_program, {"--reset", "Carol King"}, "secret9\nsecret9\n", Call{});
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(reset.out, "The password of Carol King is set.\n");
  HostRun host(dir);
  Connection c(host.telnet_port);
  ASSERT_TRUE(LogInAs(c, "Carol King", "secret9"));
  // Ends the banner's pause. The welcome by name after it shows that the account leads into
  // Carol's game.
  c.Send(" ");
  EXPECT_TRUE(c.WaitFor("<Welcome Carol King!>")) << c.received();
}

TEST_F(HostE2e, TheHostRefusesToStartInOneLineWithoutAUniverseOrItsPortOrBesideAnother) {
  const std::string host_program = std::string(DRIFTHAUL_BINARY_DIR) + "/DHHOST/DHHOST";
  HostRun running(dir);
  // A port certain to be in use, as the running host listens on it. It serves for the telnet and
  // the web case alike.
  const std::string taken = "127.0.0.1:" + std::to_string(running.telnet_port);
  const std::filesystem::path empty = dir.work() / "empty";
  std::filesystem::create_directory(empty);
  // A valid universe that no host runs on. The port cases need it: on dir they would meet the
  // running host first and fail for another reason.
  GameDir other;
  const std::string pid = FileBytes(dir.path() / "DHHOST.PID");
  ASSERT_FALSE(pid.empty());
  struct Case {
    std::vector<std::string> args;
    std::string err;
    // The directory the program is run in. Left empty, it stays with the universe of dir, as the
    // expected text of the second-host case shows.
    std::filesystem::path in;
  };
  // The file with the process number ends in a line end, which the substr calls cut off to fit it
  // into the message. Port 0 lets the system choose a free port, so the cases that use it cannot
  // fail over a port instead of the directory they are about.
  const Case cases[] = {
      {{"--dir", empty.string()},
       "DHHOST: " + empty.string() + " holds no universe (no DHDATA.DAT): make one with DHINT500 first\n", {}},
      {{"--ssh", "off", "--web", "off", "--telnet", taken}, "DHHOST: telnet port " + taken + " is taken\n",
       other.path()},
      {{"--ssh", "127.0.0.1:0", "--telnet", "off", "--web", taken}, "DHHOST: web port " + taken + " is taken\n",
       other.path()},
      // A second host on the same game directory, whatever its ports.
      {{"--ssh", "127.0.0.1:0", "--telnet", "127.0.0.1:0", "--web", "127.0.0.1:0"},
       "DHHOST: another DHHOST (process " + pid.substr(0, pid.size() - 1) + ") is running on " +
           dir.path().string() + "\n",
       {}},
      // The same for each universe a host serves besides its default one.
      {{"--ssh", "off", "--web", "off", "--telnet", "127.0.0.1:0", "--dir", other.path().string(), "--universe",
        "NOVA=" + empty.string()},
       "DHHOST: " + empty.string() + " holds no universe (no DHDATA.DAT): make one with DHINT500 first\n", {}},
      {{"--ssh", "off", "--web", "off", "--telnet", "127.0.0.1:0", "--dir", other.path().string(), "--universe",
        "NOVA=" + dir.path().string()},
       "DHHOST: another DHHOST (process " + pid.substr(0, pid.size() - 1) + ") is running on " +
           dir.path().string() + "\n",
       {}},
  };
  for (const Case& c : cases) {
    const Outcome run = dir.Run(host_program, c.args, "", Call{}, c.in);
    EXPECT_EQ(run.status, 2) << run.err;
    // Compared in full, so one more line of output would fail as well.
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(dir.Run(host_program, {"--nodes", "0"}, "", Call{}).status, 2);
  // The running host is untouched by them, and once it has stopped another may start.
  Connection c(running.telnet_port);
  EXPECT_TRUE(c.WaitFor("Your name (first and last)? "));
  c.Close();
  EXPECT_EQ(running.Stop(), 0);
  // Starting on the same directory works now: the stopped host no longer holds it.
  HostRun next(dir);
}

// One caller is in a game and one at the log-in, as the host ends them in different ways: Bob gets
// the notice from the host, and Alice's game is hung up and logged with the reason.
TEST_F(HostE2e, TheHostGoingDownHangsUpItsCallsAndWaitsForThem) {
  HostRun host(dir);
  Connection alice(host.telnet_port), bob(host.telnet_port, "127.0.0.3");
  ASSERT_TRUE(MakeAccount(alice, "Alice Smith", "sesame1"));
  ASSERT_TRUE(alice.Steps(kToThePrompt));
  ASSERT_TRUE(bob.WaitFor("Your name (first and last)? "));
  // Stop gives the exit status, so the host has ended by here and its log can be checked below
  // without waiting.
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_TRUE(alice.Closed());
  EXPECT_TRUE(bob.Closed());
  EXPECT_THAT(bob.received(), HasSubstr("The host is going down; please call again later."));
  EXPECT_THAT(host.Log(), HasSubstr("node 1 \"Alice Smith\" telnet 127.0.0.1: the caller hung up (host going down)"));
  EXPECT_THAT(host.Log(), HasSubstr("host stopped"));
}

// The page's requests as a browser makes them, over HTTP or HTTPS.
class PageClient {
 public:
  explicit PageClient(const std::string& page) : tls_(page.starts_with("https")) {
    port_ = page.substr(page.rfind(':') + 1);
    port_.pop_back();                                  // the closing "/"
    context_.set_verify_mode(asio::ssl::verify_none);  // the test's own certificate
  }
  // The status and body of GET target.
  std::pair<int, std::string> Get(const std::string& target) {
    namespace http = beast::http;
    // The target goes out as it is given. A browser would shorten "/../DHHOST.ACC" before asking;
    // here the host sees the two dots. 11 stands for HTTP/1.1.
    http::request<http::empty_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1:" + port_);
    http::response<http::string_body> res;
    beast::flat_buffer buffer;
    // Each request has a connection of its own. The calls take no error code, so a failure throws
    // and ends the test. The TLS handshake needs the connected socket and must be done before the
    // request is written.
    if (tls_) {
      beast::ssl_stream<beast::tcp_stream> s(io_, context_);
      Connect(beast::get_lowest_layer(s));
      s.handshake(asio::ssl::stream_base::client);
      http::write(s, req);
      http::read(s, buffer, res);
    } else {
      beast::tcp_stream s(io_);
      Connect(s);
      http::write(s, req);
      http::read(s, buffer, res);
    }
    return {static_cast<int>(res.result_int()), res.body()};
  }
  // The first message of the page's terminal over WSS.
  std::string FirstTerminalMessage() {
    // Three layers, opened from the bottom up: the TCP connection, TLS on it, then the WebSocket.
    // Each handshake travels through the layer below, so the order cannot change.
    beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(io_, context_);
    Connect(beast::get_lowest_layer(ws));
    ws.next_layer().handshake(asio::ssl::stream_base::client);
    ws.handshake("127.0.0.1:" + port_, "/terminal");
    std::string got;
    // Messages need not end where the text does, so they are joined until the prompt's start is in
    // them; the result can be several messages long. If the host closes first, read throws and the
    // loop ends.
    while (got.find("Your name") == std::string::npos) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      got += beast::buffers_to_string(buffer.data());
    }
    return got;
  }

 private:
  void Connect(beast::tcp_stream& s) {
    s.connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(port_))));
  }
  bool tls_;
  std::string port_;
  asio::io_context io_;
  asio::ssl::context context_{asio::ssl::context::tls_client};
};

TEST_F(HostE2e, ThePageServesItsOwnFilesOnlyAndOverHttpsItsTerminalToo) {
  {
    HostRun host(dir, {"--ssh", "off", "--telnet", "off"});
    PageClient page(host.page);
    const auto [status, body] = page.Get("/");
    EXPECT_EQ(status, 200);
    EXPECT_THAT(body, HasSubstr("<script src=\"xterm.js\"></script>"));
    // The size tells the real script from a short error page.
    EXPECT_GT(page.Get("/xterm.js").second.size(), 100000u);
    EXPECT_EQ(page.Get("/xterm.css").first, 200);
    for (const char* outside :
         {"/../DHHOST.ACC", "/DHHOST.ACC", "/node_modules/@xterm/xterm/lib/xterm.js", "/web/index.html"}) {
      // Neither the accounts, nor the path above the root, nor the places the page's files come
      // from can be asked for by name.
      EXPECT_EQ(page.Get(outside).first, 404) << outside;
    }
    // No call has ended yet: the scoreboard comes at once, counting none.
    EXPECT_THAT(page.Get("/scoreboard").second, ::testing::StartsWith("0\n"));
  }
  const std::string cert = (dir.work() / "cert.pem").string(), key = (dir.work() / "key.pem").string();
  // -nodes leaves the key without a passphrase, as nobody is there to type one when the host
  // starts.
  const Outcome made = dir.Run("/usr/bin/openssl",
                               {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-subj",
                                "/CN=127.0.0.1", "-days", "1"},
                               "", Call{});
  ASSERT_EQ(made.status, 0) << made.err;
  HostRun host(dir, {"--ssh", "off", "--telnet", "off", "--tls-cert", cert, "--tls-key", key});
  ASSERT_TRUE(host.page.starts_with("https://127.0.0.1:")) << host.page;
  PageClient page(host.page);
  EXPECT_EQ(page.Get("/").first, 200);
  EXPECT_THAT(page.FirstTerminalMessage(), HasSubstr("Your name (first and last)? "));
  EXPECT_EQ(host.Stop(), 0);
  // The key's file is given as the certificate too: it exists and can be read, but holds no
  // certificate. The host must say so and stop at the start, not when the first browser calls.
  const Outcome wrong = dir.Run(std::string(DRIFTHAUL_BINARY_DIR) + "/DHHOST/DHHOST",
                                {"--ssh", "off", "--telnet", "off", "--web", "127.0.0.1:0", "--tls-cert", key, "--tls-key", key}, "", Call{});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_THAT(wrong.err, HasSubstr(key + ": not a usable certificate"));
}

}  // namespace
}  // namespace dh::e2e
