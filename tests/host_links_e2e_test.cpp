// DHHOST as a door server: boards hand their callers over by RLogin, with
// PuTTY's plink and Debian's rlogin as the boards' clients, and plain TCP
// connections for the links no client would send; the page, in a real
// browser, names each linked player's board. Every test ends with DHCHECK on
// its universe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <tuple>
#include <map>
#include <memory>

#include "testing/test_dir.h"
#include "tests/door_run.h"
#include "tests/host_run.h"

namespace dh::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Debian's rlogin sends the local login name as the client user name and
// nothing else, so the board it stands for has that as its secret.
std::string LoginName() { return ::getpwuid(::getuid())->pw_name; }

// What b2sum prints for the secret.
std::string SecretHash(const std::string& secret) {
  unsigned char hash[64];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                     nullptr, 0);
  char hex[sizeof hash * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return hex;
}

std::string BoardEntry(const std::string& tag, const std::string& name, const std::string& addresses,
                       const std::string& secret, int nodes, const std::string& key = "") {
  return "[" + tag + "]\nname = \"" + name + "\"\naddresses = [" + addresses + "]\nsecret_hash = \"" +
         SecretHash(secret) + "\"\nnodes = " + std::to_string(nodes) + "\n" +
         (key.empty() ? "" : "keys = [\"" + key + "\"]\n") + "\n";
}

// A new SSH key in the folder: its private key's path, and its public line.
std::pair<std::string, std::string> SshKey(const fs::path& folder, const std::string& name) {
  const fs::path key = folder / name;
  const std::string make = "ssh-keygen -q -t ed25519 -N '' -C " + name + " -f " + key.string();
  if (std::system(make.c_str()) != 0) throw std::runtime_error("ssh-keygen failed");
  std::string line = FileBytes(key.string() + ".pub");
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return {key.string(), line};
}

// An RLogin opening as a board sends it.
std::string Opening(const std::string& secret, const std::string& name,
                    const std::string& terminal = "ansi-bbs/38400") {
  return std::string(1, '\0') + secret + '\0' + name + '\0' + terminal + '\0';
}

const std::vector<std::pair<std::string, std::string>> kToThePrompt = {
    {"Press any key to continue...", " "}, {"Do you want instructions (y/n) [N] ?", "\r"}, {"Command? (? = HELP)", ""}};
const std::vector<std::pair<std::string, std::string>> kQuit = {
    {"", "Q"}, {"Are you sure?", "Y"}, {"Ranking top 10 players...", ""}};
std::vector<std::pair<std::string, std::string>> Move(int to) {
  return {{"", "M"},
          {"To which sector?", std::to_string(to) + "\r"},
          {"Sector: " + std::to_string(to), ""},
          {"Command? (? = HELP)", ""}};
}

// A board's door program with the caller's socket as its standard input and
// output, as a board runs it.
class DoorProgram : public Caller {
 public:
  explicit DoorProgram(std::vector<std::string> argv) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("no socket pair");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
      ::dup2(fds[1], 0);
      ::dup2(fds[1], 1);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  ~DoorProgram() override {
    ::close(fd_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Send(const std::string& bytes) override {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // True when the program ends by itself within `seconds`, with status 0.
  bool Ended(double seconds) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return pid_ = -1, WIFEXITED(status) && WEXITSTATUS(status) == 0;
      // At the end of its output the client may not have exited yet: a
      // read then returns at once, so wait a moment before looking again.
      if (!ReadSome(20)) ::poll(nullptr, 0, 20);
    }
    return false;
  }

 private:
  bool ReadSome(int timeout_ms) override {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    received_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  pid_t pid_ = -1;
  int fd_ = -1;
};

class HostLinks : public ::testing::Test {
 protected:
  // BLUE links from 127.0.0.1 with the login name as its secret, RED from
  // 127.0.x.x, GREEN from 127.0.0.3 with a share of one node.
  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    WriteBoards(BoardEntry("BLUE", "The Blue Wave", "\"127.0.0.1\"", LoginName(), 4) +
                BoardEntry("RED", "Red Planet", "\"127.0.0.0/16\"", "red-secret", 4) +
                BoardEntry("GREEN", "Green Door", "\"127.0.0.3\"", "green-secret", 1));
  }
  void WriteBoards(const std::string& text) { std::ofstream(dir.path() / "DHBOARDS.INI") << text; }
  std::unique_ptr<Connection> Link(const HostRun& host, const std::string& from, const std::string& opening) {
    auto c = std::make_unique<Connection>(host.rlogin_port, from);
    c->Send(opening);
    return c;
  }
  GameDir dir;
};

TEST_F(HostLinks, PlinkAndRloginHandOverACallerWhoIsKnownAtHisSecondCall) {
  HostRun host(dir, {"--rlogin", "127.0.0.1:0"});
  const fs::path home = dir.work() / "home";
  fs::create_directories(home / ".putty" / "sessions");
  std::ofstream(home / ".putty" / "sessions" / "blue")
      << "LocalUserName=" << LoginName() << "\nTerminalType=ansi-bbs\nTerminalSpeed=38400,38400\n";
  const std::string port = std::to_string(host.rlogin_port);
  {
    DoorProgram t({"env", "HOME=" + home.string(), "plink", "-batch", "-load", "blue", "-rlogin", "-P", port, "-l",
                   "alice smith", "127.0.0.1"});
    ASSERT_TRUE(t.WaitFor("The Blue Wave")) << t.received();
    ASSERT_TRUE(t.Steps(kToThePrompt));
    ASSERT_TRUE(t.Steps(Move(3)));
    ASSERT_TRUE(t.Steps(kQuit));
    EXPECT_TRUE(t.WaitFor("Returning to The Blue Wave...")) << t.received();
    EXPECT_TRUE(t.Ended(20));
  }
  ASSERT_TRUE(host.WaitForLog("\"Alice Smith\" of BLUE rlogin 127.0.0.1: the game ended the call")) << host.Log();
  EXPECT_EQ(dir.Player(kAlice).sector(), 3);
  {
    TerminalProgram t({"rlogin", "-l", "Alice Smith", "-p", port, "127.0.0.1"});
    // A key typed before rlogin has set its terminal raw is flushed by it:
    // the first is sent at the game's first pause.
    ASSERT_TRUE(t.Steps({{"Press any key to continue...", " "}, {"turns today.", " "}, {"Command? (? = HELP)", ""}}))
        << t.received();
    ASSERT_TRUE(t.Steps(Move(1)));
    ASSERT_TRUE(t.Steps(kQuit));
    t.Finish();
  }
  ASSERT_TRUE(host.WaitForLog("the game ended the call", 2)) << host.Log();
  EXPECT_EQ(dir.Player(kAlice).sector(), 1);
  EXPECT_EQ(dir.File("DHLINKS.DAT"), "BLUE\tAlice Smith\tAlice Smith\n");
  EXPECT_TRUE(dir.File("node-1/DOOR32.SYS").starts_with("2\r\n3\r\n115200\r\nThe Blue Wave\r\n"));
  const std::string log = host.Log();
  EXPECT_THAT(log, HasSubstr("\"Alice Smith\" of BLUE rlogin 127.0.0.1: new linked caller"));
  EXPECT_EQ(log.find("new linked caller"), log.rfind("new linked caller"));  // not at the second call
  EXPECT_THAT(log, Not(HasSubstr(LoginName() + "\t")));
}

// A board's SSH key hands over its caller by the user name TAG/Name with no
// password asked; another board's key, or a key no board lists, is refused.
TEST_F(HostLinks, ABoardsSshKeyHandsOverItsCallerWithNoPasswordAndNoOtherKeyDoes) {
  const auto [blue_key, blue_public] = SshKey(dir.work(), "blue");
  const auto [red_key, red_public] = SshKey(dir.work(), "red");
  const auto [stray_key, stray_public] = SshKey(dir.work(), "stray");
  WriteBoards(BoardEntry("BLUE", "The Blue Wave", "\"127.0.0.1\"", LoginName(), 4, blue_public) +
              BoardEntry("RED", "Red Planet", "\"127.0.0.2\"", "red-secret", 4, red_public));
  HostRun host(dir);
  const auto ssh = [&](const std::string& key, const std::string& user) {
    return SshClient(host, dir.work() / "known_hosts", {"-i", key, "-o", "IdentitiesOnly=yes", "-t", "-l", user});
  };
  {
    TerminalProgram t(ssh(blue_key, "BLUE/alice smith"));
    ASSERT_TRUE(t.Steps(kToThePrompt)) << host.Log();
    ASSERT_TRUE(t.Steps(Move(3)));
    ASSERT_TRUE(t.Steps(kQuit));
    EXPECT_TRUE(t.WaitFor("Returning to The Blue Wave..."));
    EXPECT_EQ(t.Finish(), 0);
    EXPECT_THAT(t.received(), Not(HasSubstr("assword")));
  }
  for (const auto& [key, user, log] : {std::tuple{red_key, "BLUE/Eve Evil", "a key of another board for BLUE"},
                                       std::tuple{stray_key, "BLUE/Eve Evil", "a key no board lists for BLUE"},
                                       std::tuple{blue_key, "RED/Eve Evil", "a key of another board for RED"}}) {
    TerminalProgram t(ssh(key, user));
    EXPECT_NE(t.Finish(), 0) << user;
    EXPECT_THAT(t.received(), Not(HasSubstr("Drifthaul"))) << user;
    EXPECT_TRUE(host.WaitForLog(std::string("ssh 127.0.0.1: refused: ") + log)) << host.Log();
  }
  EXPECT_EQ(dir.File("DHLINKS.DAT"), "BLUE\tAlice Smith\tAlice Smith\n");
  EXPECT_THAT(host.Log(), HasSubstr("node 1 \"Alice Smith\" of BLUE ssh 127.0.0.1: the game ended the call"));
  EXPECT_EQ(dir.Player(kAlice).sector(), 3);
}

// Two boards' callers of one name are two players; the second chooses
// another name. A board over its share is turned away, and the others are
// not held back by it.
TEST_F(HostLinks, SameNamesOfTwoBoardsAreTwoPlayersAndABoardKeepsToItsShare) {
  HostRun host(dir, {"--rlogin", "127.0.0.1:0", "--nodes", "6"});
  auto blue = Link(host, "127.0.0.1", Opening(LoginName(), "Bob Jones"));
  ASSERT_TRUE(blue->Steps(kToThePrompt));
  auto red = Link(host, "127.0.0.2", Opening("red-secret", "[RED]bob jones", "xterm/38400"));
  ASSERT_TRUE(red->Steps({{"You cannot play here as Bob Jones: Another player has that name",
                           ""},
                          {"Your name (first and last)? ", "Bob Jones\r"},
                          {"Another player has that name; please choose another.", ""},
                          {"Your name (first and last)? ", "rob jones\r"}}));
  ASSERT_TRUE(red->Steps(kToThePrompt));
  auto green = Link(host, "127.0.0.3", Opening("green-secret", "Carl Diaz"));
  ASSERT_TRUE(green->Steps(kToThePrompt));
  auto green2 = Link(host, "127.0.0.3", Opening("green-secret", "Dana Fox"));
  EXPECT_TRUE(green2->WaitFor("All of this board's nodes are busy; please call again later."));
  EXPECT_TRUE(green2->Closed());
  auto red2 = Link(host, "127.0.0.3", Opening("red-secret", "Erin Gray"));
  ASSERT_TRUE(red2->Steps(kToThePrompt));
  for (auto* c : {blue.get(), red.get(), green.get(), red2.get()}) {
    ASSERT_TRUE(c->Steps(kQuit));
    EXPECT_TRUE(c->Closed());
  }
  ASSERT_TRUE(host.WaitForLog("the game ended the call", 4)) << host.Log();
  // After Carl's call his board has its node back.
  auto green3 = Link(host, "127.0.0.3", Opening("green-secret", "Carl Diaz"));
  green3->Send(" ");
  ASSERT_TRUE(green3->WaitFor("turns today.")) << green3->received();
  green3->Close();
  ASSERT_TRUE(host.WaitForLog("the caller hung up")) << host.Log();
  EXPECT_EQ(dir.File("DHLINKS.DAT"),
            "BLUE\tBob Jones\tBob Jones\nRED\tBob Jones\tRob Jones\nGREEN\tCarl Diaz\tCarl Diaz\nRED\tErin Gray\tErin "
            "Gray\n");
  EXPECT_THAT(host.Log(), HasSubstr("rlogin 127.0.0.3 (GREEN): refused: all of the board's nodes are busy"));
}

// No bad link or handshake is accepted, and none ends anything but its own
// connection: a linked caller plays on meanwhile.
TEST_F(HostLinks, BadLinksAndHandshakesAreRefusedAndEndOnlyTheirOwnConnection) {
  HostRun host(dir, {"--rlogin", "127.0.0.1:0"});
  auto good = Link(host, "127.0.0.2", Opening("red-secret", "Alice Smith"));
  ASSERT_TRUE(good->Steps(kToThePrompt));
  const std::string blue = LoginName();
  const std::string big(64 * 1024, 'A');
  enum class End { kStay, kClose, kReset };
  const struct {
    const char* what;
    const char* from;
    std::string bytes;
    End end;
    const char* line;  // what the link reads before it is closed; "" none
    const char* log;
  } cases[] = {
      {"unlisted address", "127.1.0.9", Opening("red-secret", "Ann Able"), End::kStay, "takes links only from",
       "rlogin 127.1.0.9: refused: no board links from this address"},
      {"wrong secret", "127.0.0.1", Opening("wrong-secret-1", "Ann Able"), End::kStay, "takes links only from",
       "not the secret of a board"},
      {"a board's secret from another board's address", "127.0.0.4", Opening(blue, "Ann Able"), End::kStay,
       "takes links only from", "rlogin 127.0.0.4: refused: not the secret"},
      {"green's secret from red's address only", "127.0.0.5", Opening("green-secret", "Ann Able"), End::kStay,
       "takes links only from", "rlogin 127.0.0.5: refused: not the secret"},
      {"an empty secret", "127.0.0.6", Opening("", "Ann Able"), End::kStay, "takes links only from",
       "rlogin 127.0.0.6: refused: not the secret"},
      {"the secret in the caller's place", "127.0.0.7", Opening("Ann Able", "red-secret"), End::kStay,
       "takes links only from", "rlogin 127.0.0.7: refused: not the secret"},
      {"a secret that differs in its last byte", "127.0.0.8", Opening("red-secreT", "Ann Able"), End::kStay,
       "takes links only from", "rlogin 127.0.0.8: refused: not the secret"},
      {"empty: connected and gone", "127.0.1.1", "", End::kClose, "", "rlogin 127.0.1.1: went during the opening"},
      {"endless: no NUL after the first in 64 KiB", "127.0.1.2", std::string(1, '\0') + big, End::kStay,
       "not understood", "rlogin 127.0.1.2: refused: the opening is longer than 256 bytes"},
      {"NUL-less: a text and silence", "127.0.1.3", "ansi-bbs", End::kStay, "not understood",
       "rlogin 127.0.1.3: refused:"},
      {"a 64 KiB name", "127.0.1.4", Opening("red-secret", big), End::kStay, "not understood",
       "rlogin 127.0.1.4: refused: the opening is longer than 256 bytes"},
      {"a 64 KiB secret", "127.0.1.5", Opening(big, "Ann Able"), End::kStay, "not understood",
       "rlogin 127.0.1.5: refused: the opening is longer than 256 bytes"},
      {"garbage", "127.0.1.6", "\xff\xfd\x18\xff\xfb\x01\x80\x00\x01\x02 garbage \x1b[2J", End::kStay,
       "not understood", "rlogin 127.0.1.6: refused:"},
      {"an HTTP request", "127.0.1.7", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", End::kStay, "not understood",
       "rlogin 127.0.1.7: refused:"},
      {"slow: half an opening, then nothing", "127.0.1.8", Opening("red-secret", "Ann Able").substr(0, 9), End::kStay,
       "not understood", "rlogin 127.0.1.8: refused: no opening within the time"},
      {"three texts and gone", "127.0.1.9", std::string("\0red-secret\0Ann Able\0", 21), End::kClose, "",
       "rlogin 127.0.1.9: went during the opening"},
      // (gone before it is taken, it may leave no line in the log)
      {"a reset half-way", "127.0.2.1", std::string("\0red-sec", 8), End::kReset, "", ""},
      {"an unknown xtrn code", "127.0.2.2", Opening("red-secret", "Ann Able", "xtrn=NOPE/38400"), End::kStay,
       "may not play that universe", "rlogin 127.0.2.2 (RED): refused: its terminal type names a universe"},
      {"xtrn with no code", "127.0.2.3", Opening("red-secret", "Ann Able", "xtrn=/38400"), End::kStay,
       "may not play that universe", "rlogin 127.0.2.3 (RED): refused: its terminal type"},
      {"a name of bad bytes only", "127.0.2.4", Opening("red-secret", "\x1b[\x07\x01\x7f"), End::kStay,
       "sent no name", "rlogin 127.0.2.4 (RED): refused: no caller's name"},
      {"a name of blanks", "127.0.2.5", Opening("red-secret", "     "), End::kStay, "sent no name",
       "rlogin 127.0.2.5 (RED): refused: no caller's name"},
      {"the board's tag alone", "127.0.2.6", Opening("red-secret", "[RED]"), End::kStay, "sent no name",
       "rlogin 127.0.2.6 (RED): refused: no caller's name"},
      {"an empty name", "127.0.2.7", Opening("red-secret", ""), End::kStay, "sent no name",
       "rlogin 127.0.2.7 (RED): refused: no caller's name"},
  };
  std::vector<std::unique_ptr<Connection>> links;
  for (const auto& c : cases) {
    links.push_back(Link(host, c.from, c.bytes));
    if (c.end == End::kClose) links.back()->Close();
    if (c.end == End::kReset) links.back()->Reset();
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    if (c.end == End::kStay) {
      EXPECT_TRUE(links[i]->WaitFor(c.line)) << c.what << ": " << links[i]->received();
      EXPECT_TRUE(links[i]->Closed()) << c.what;
      EXPECT_THAT(links[i]->received(), Not(HasSubstr("Drifthaul"))) << c.what;
    }
    if (*c.log != '\0') {
      EXPECT_TRUE(host.WaitForLog(c.log)) << c.what << "\n" << host.Log();
    }
  }
  // The good caller plays on, the only one who was let in.
  ASSERT_TRUE(good->Steps(Move(3)));
  ASSERT_TRUE(good->Steps(kQuit));
  EXPECT_TRUE(good->Closed());
  ASSERT_TRUE(host.WaitForLog("the game ended the call")) << host.Log();
  const std::string log = host.Log();
  EXPECT_EQ(log.find("call started"), log.rfind("call started")) << log;
  for (const char* secret : {"red-secret", "green-secret", "wrong-secret"}) EXPECT_THAT(log, Not(HasSubstr(secret)));
  EXPECT_EQ(dir.File("DHLINKS.DAT"), "RED\tAlice Smith\tAlice Smith\n");
}

// SIGHUP reads the boards file again with a call in progress: a board taken
// out links no more, one put in links at once, a wrong entry is reported with
// its line and left out, and the call plays on.
TEST_F(HostLinks, SighupReadsTheBoardsFileAgainWithoutDroppingACall) {
  HostRun host(dir, {"--rlogin", "127.0.0.1:0"});
  auto red = Link(host, "127.0.0.2", Opening("red-secret", "Alice Smith"));
  ASSERT_TRUE(red->Steps(kToThePrompt));
  WriteBoards(BoardEntry("RED", "Red Planet", "\"127.0.0.2\"", "red-secret", 4) +
              BoardEntry("GOLD", "Gold Coast", "\"127.0.0.5\"", "gold-secret", 2) +
              "[BAD]\nname = \"No Way In\"\nnodes = 2\n");
  host.Signal(SIGHUP);
  ASSERT_TRUE(host.WaitForLog("DHBOARDS.INI: 2 boards")) << host.Log();
  EXPECT_THAT(host.Log(), HasSubstr("DHBOARDS.INI line 13:"));
  EXPECT_THAT(host.Errors(), HasSubstr("DHBOARDS.INI line 13:"));
  auto green = Link(host, "127.0.0.3", Opening("green-secret", "Carl Diaz"));
  EXPECT_TRUE(green->WaitFor("takes links only from")) << green->received();
  auto gold = Link(host, "127.0.0.5", Opening("gold-secret", "Gus Gold"));
  ASSERT_TRUE(gold->Steps(kToThePrompt));
  // A file that cannot be read keeps the boards read before.
  WriteBoards("[RED\nname = \"");
  host.Signal(SIGHUP);
  ASSERT_TRUE(host.WaitForLog("the boards read before still serve")) << host.Log();
  auto gold2 = Link(host, "127.0.0.5", Opening("gold-secret", "Gia Gold"));
  ASSERT_TRUE(gold2->Steps(kToThePrompt));
  for (auto* c : {red.get(), gold.get(), gold2.get()}) {
    ASSERT_TRUE(c->Steps(Move(3)));
    ASSERT_TRUE(c->Steps(kQuit));
    EXPECT_TRUE(c->Closed());
  }
  ASSERT_TRUE(host.WaitForLog("the game ended the call", 3)) << host.Log();
}

// The body of GET target from the host's page.
std::string PageGet(const HostRun& host, const std::string& target) {
  const std::string port = host.page.substr(host.page.rfind(':') + 1);
  Connection c(static_cast<unsigned short>(std::stoi(port)));
  c.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nConnection: close\r\n\r\n");
  c.Closed();
  const std::string& reply = c.received();
  return reply.starts_with("HTTP/1.1 200") ? reply.substr(reply.find("\r\n\r\n") + 4) : "(" + reply + ")";
}

// The scoreboard in a real browser: a board's caller who has played and left
// has his board's name in his row, under the Board heading; a host caller's
// row has nothing after his name.
TEST_F(HostLinks, ThePageShowsALinkedPlayersBoardInHisRowAndNoneInAHostCallers) {
  HostRun host(dir, {"--rlogin", "127.0.0.1:0"});
  {
    Connection bob(host.telnet_port, "127.0.0.2");
    ASSERT_TRUE(MakeAccount(bob, "Bob Jones", "bobby99"));
    ASSERT_TRUE(bob.Steps(kToThePrompt));
    ASSERT_TRUE(bob.Steps(kQuit));
    EXPECT_TRUE(bob.Closed());
  }
  {
    TerminalProgram alice({"rlogin", "-l", "Alice Smith", "-p", std::to_string(host.rlogin_port), "127.0.0.1"});
    ASSERT_TRUE(alice.WaitFor("The Blue Wave")) << alice.received();
    ASSERT_TRUE(alice.Steps(kToThePrompt));
    ASSERT_TRUE(alice.Steps(Move(3)));
    ASSERT_TRUE(alice.Steps(kQuit));
    alice.Finish();
  }
  ASSERT_TRUE(host.WaitForLog("the game ended the call", 2)) << host.Log();
  const std::string script = std::string(DRIFTHAUL_SOURCE_DIR) + "/tests/page_scoreboard.js";
  const std::string modules = std::string(DRIFTHAUL_SOURCE_DIR) + "/web/node_modules";
  ::setenv("NODE_PATH", modules.c_str(), 1);
  const Outcome run = dir.Run("/usr/bin/env", {"node", script, host.page, "Alice Smith", "Bob Jones"}, "", Call{});
  ::unsetenv("NODE_PATH");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  // The page's heading and rows, by what each holds.
  std::map<std::string, std::string> rows;
  for (const std::string& line : run.Lines()) {
    for (const char* key : {"Board", "Alice Smith", "Bob Jones"}) {
      if (line.find(key) != std::string::npos) rows[key] = line;
    }
  }
  const std::size_t board = rows["Board"].find("Board");
  ASSERT_NE(board, std::string::npos) << run.out;
  EXPECT_EQ(rows["Alice Smith"].substr(std::min(board, rows["Alice Smith"].size())), "The Blue Wave") << run.out;
  EXPECT_TRUE(rows["Bob Jones"].ends_with("Bob Jones")) << run.out;
  EXPECT_LT(rows["Bob Jones"].size(), board) << run.out;
}

// Two universes served by one host: a telnet caller picks the second one
// from the menu (another takes the default by Enter), a board whose entry
// names the second links its caller there, another board's direct-to-door
// link picks it, and each universe's page ranks its own players only.
TEST_F(HostLinks, TwoUniversesHaveTheirOwnCallersNodesAndScoreboards) {
  GameDir nova;
  WriteBoards(BoardEntry("RED", "Red Planet", "\"127.0.0.2\"", "red-secret", 4) + "universe = \"nova\"\n" +
              BoardEntry("GREEN", "Green Door", "\"127.0.0.3\"", "green-secret", 4) +
              "other_universes = [\"NOVA\"]\n");
  HostRun host(dir, {"--rlogin", "127.0.0.1:0", "--dir", dir.path().string(), "--universe",
                     "nova=" + nova.path().string(), "--nodes", "1"});
  const std::vector<std::string> telnet = {"telnet", "127.0.0.1", std::to_string(host.telnet_port)};
  const std::string menu = "Which universe? 1 Main, 2 NOVA (Enter: 1)? ";
  {
    TerminalProgram t(telnet);
    ASSERT_TRUE(MakeAccount(t, "Dan Brown", "danny99"));
    ASSERT_TRUE(t.Steps({{menu, "3\r"}, {"There is no universe 3.", ""}, {menu, "2\r"}}));
    ASSERT_TRUE(t.Steps(kToThePrompt));
    ASSERT_TRUE(t.Steps(Move(3)));
    ASSERT_TRUE(t.Steps(kQuit));
    t.Finish();
  }
  ASSERT_TRUE(host.WaitForLog("[NOVA] node 1 \"Dan Brown\" telnet 127.0.0.1: the game ended the call")) << host.Log();
  {
    TerminalProgram t(telnet);
    ASSERT_TRUE(MakeAccount(t, "Eve Green", "evie999"));
    ASSERT_TRUE(t.Steps({{menu, "\r"}}));
    ASSERT_TRUE(t.Steps(kToThePrompt));
    ASSERT_TRUE(t.Steps(kQuit));
    t.Finish();
  }
  ASSERT_TRUE(host.WaitForLog("node 1 \"Eve Green\" telnet 127.0.0.1: the game ended the call")) << host.Log();
  EXPECT_THAT(host.Log(), Not(HasSubstr("[NOVA] node 1 \"Eve Green\"")));
  {
    auto link = Link(host, "127.0.0.2", Opening("red-secret", "Carol White"));
    ASSERT_TRUE(link->WaitFor("Red Planet")) << link->received();
    ASSERT_TRUE(link->Steps(kToThePrompt));
    ASSERT_TRUE(link->Steps(kQuit));
    EXPECT_TRUE(link->Closed());
  }
  ASSERT_TRUE(host.WaitForLog("[NOVA] node 1 \"Carol White\" of RED rlogin 127.0.0.2: the game ended the call"))
      << host.Log();
  {
    // RED may not pick the default universe, nor GREEN one it is not given.
    for (const auto& [from, opening] : {std::pair{"127.0.0.2", Opening("red-secret", "Ann Lee", "xtrn=Main")},
                                        std::pair{"127.0.0.3", Opening("green-secret", "Ann Lee", "xtrn=TEST")}}) {
      auto refused = Link(host, from, opening);
      EXPECT_TRUE(refused->WaitFor("Your board's callers may not play that universe")) << refused->received();
      EXPECT_TRUE(refused->Closed());
    }
    auto link = Link(host, "127.0.0.3", Opening("green-secret", "Fay Hill", "xtrn=nova/38400"));
    ASSERT_TRUE(link->WaitFor("Green Door")) << link->received();
    ASSERT_TRUE(link->Steps(kToThePrompt));
    ASSERT_TRUE(link->Steps(kQuit));
    EXPECT_TRUE(link->Closed());
  }
  ASSERT_TRUE(host.WaitForLog("[NOVA] node 1 \"Fay Hill\" of GREEN rlogin 127.0.0.3: the game ended the call"))
      << host.Log();
  EXPECT_EQ(nova.Player(kAlice).name(), "Dan Brown");
  EXPECT_EQ(nova.Player(kAlice).sector(), 3);
  EXPECT_EQ(nova.Player(kBob).name(), "Carol White");
  EXPECT_EQ(nova.Player(kBob + 1).name(), "Fay Hill");
  EXPECT_EQ(dir.Player(kAlice).name(), "Eve Green");
  EXPECT_EQ(dir.Player(kBob).name_length(), 0);
  EXPECT_EQ(dir.File("node-1/DOOR32.SYS").find("Dan Brown"), std::string::npos);
  const std::string main_board = PageGet(host, "/scoreboard"), nova_board = PageGet(host, "/nova/scoreboard");
  EXPECT_THAT(main_board, HasSubstr("Eve Green"));
  EXPECT_THAT(main_board, Not(HasSubstr("Dan Brown")));
  EXPECT_THAT(main_board, Not(HasSubstr("Carol White")));
  EXPECT_THAT(nova_board, HasSubstr("Dan Brown"));
  EXPECT_THAT(nova_board, HasSubstr("Carol White"));
  EXPECT_THAT(nova_board, HasSubstr("Fay Hill"));
  EXPECT_THAT(nova_board, Not(HasSubstr("Eve Green")));
  EXPECT_THAT(PageGet(host, "/NOVA/"), HasSubstr("<script src=\"page.js\"></script>"));
  EXPECT_EQ(host.Stop(), 0);
  // The host's own files are in the default universe's directory only.
  for (const char* file : {"DHHOST.ACC", "DHHOST.LOG", "DHLINKS.DAT"}) {
    EXPECT_TRUE(fs::exists(dir.path() / file)) << file;
    EXPECT_FALSE(fs::exists(nova.path() / file)) << file;
  }
}

}  // namespace
}  // namespace dh::e2e
