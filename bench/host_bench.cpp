// The host side by side with the door alone: a caller's connect to his first
// screen through the host's telnet port against the door started directly on
// a socket; a key's whole answer through SSH and the page's WebSocket against
// telnet; and thirty callers at once on thirty nodes, SSH, telnet and browser
// mixed, none of them lost and DHCHECK clean after; and a board's linked
// caller to his first screen beside the door alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "DHHOST/accounts.h"
#include "DHHOST/asio.h"
#include "DHHOST/password_checks.h"
#include "testing/test_dir.h"
#include "tests/door_run.h"
#include "tests/host_run.h"

namespace dh::e2e {
namespace {

namespace beast = boost::beast;
using dh::host::asio::ip::tcp;

constexpr const char* kFirstScreen = "Press any key to continue...";
constexpr const char* kPrompt = "Command? (? = HELP)";

// A caller's link to the host, whatever the way in.
class Link {
 public:
  virtual ~Link() = default;
  virtual void Send(const std::string& keys) = 0;
  // Reads until text comes (after what the last wait found); false on the
  // link's end or after 30 seconds.
  virtual bool WaitFor(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const auto at = got_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > until || !Read(got_)) return false;
    }
  }

 protected:
  virtual bool Read(std::string& into) = 0;

 private:
  std::string got_;
  std::size_t seen_ = 0;
};

class TelnetLink : public Link {
 public:
  TelnetLink(unsigned short port, const std::string& from) : c_(port, from) {}
  void Send(const std::string& keys) override { c_.Send(keys); }
  bool WaitFor(const std::string& text) override { return c_.WaitFor(text, 30); }

 private:
  bool Read(std::string&) override { return false; }
  Connection c_;
};

class SshLink : public Link {
 public:
  SshLink(unsigned short port, const std::string& from) : session_(::ssh_new()) {
    const unsigned int p = port;
    ::ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
    ::ssh_options_set(session_, SSH_OPTIONS_PORT, &p);
    ::ssh_options_set(session_, SSH_OPTIONS_BINDADDR, from.c_str());
    ::ssh_options_set(session_, SSH_OPTIONS_USER, "caller");
    ::ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ::ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no_);
    if (::ssh_connect(session_) != SSH_OK || ::ssh_userauth_none(session_, nullptr) != SSH_AUTH_SUCCESS ||
        (channel_ = ::ssh_channel_new(session_)) == nullptr || ::ssh_channel_open_session(channel_) != SSH_OK ||
        ::ssh_channel_request_pty(channel_) != SSH_OK || ::ssh_channel_request_shell(channel_) != SSH_OK) {
      throw std::runtime_error(std::string("SSH: ") + ::ssh_get_error(session_));
    }
  }
  ~SshLink() override {
    if (channel_ != nullptr) {
      ::ssh_channel_close(channel_);
      ::ssh_channel_free(channel_);
    }
    ::ssh_disconnect(session_);
    ::ssh_free(session_);
  }
  void Send(const std::string& keys) override {
    ::ssh_channel_write(channel_, keys.data(), static_cast<uint32_t>(keys.size()));
  }

 private:
  bool Read(std::string& into) override {
    char buffer[4096];
    const int n = ::ssh_channel_read_timeout(channel_, buffer, sizeof buffer, 0, 1000);
    if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
    return n >= 0 && !::ssh_channel_is_eof(channel_);
  }
  ssh_session session_;
  ssh_channel channel_ = nullptr;
  int no_ = 0;
};

class WebLink : public Link {
 public:
  WebLink(unsigned short port, const std::string& from) : ws_(io_) {
    tcp::socket& s = beast::get_lowest_layer(ws_);
    s.open(tcp::v4());
    s.bind(tcp::endpoint(dh::host::asio::ip::make_address(from), 0));
    s.set_option(tcp::no_delay(true));
    s.connect(tcp::endpoint(dh::host::asio::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1:" + std::to_string(port), "/terminal");
  }
  void Send(const std::string& keys) override {
    ws_.text(true);
    ws_.write(dh::host::asio::buffer(keys));
  }

 private:
  bool Read(std::string& into) override {
    beast::flat_buffer buffer;
    boost::system::error_code ec;
    ws_.read(buffer, ec);
    into += beast::buffers_to_string(buffer.data());
    return !ec;
  }
  dh::host::asio::io_context io_;
  beast::websocket::stream<tcp::socket> ws_;
};

enum class Way { kTelnet, kSsh, kWeb };

std::unique_ptr<Link> Open(Way way, const HostRun& host, const std::string& from) {
  switch (way) {
    case Way::kSsh:
      return std::make_unique<SshLink>(host.ssh_port, from);
    case Way::kWeb:
      return std::make_unique<WebLink>(
          static_cast<unsigned short>(std::stoi(host.page.substr(host.page.rfind(':') + 1))), from);
    default:
      return std::make_unique<TelnetLink>(host.telnet_port, from);
  }
}

// A known caller's log-in, up to his first screen.
bool LogIn(Link& link, const std::string& name) {
  if (!link.WaitFor("Your name (first and last)? ")) return false;
  link.Send(name + "\r");
  if (!link.WaitFor("Password? ")) return false;
  link.Send("password\r");
  return link.WaitFor(kFirstScreen);
}

// A new caller's account and first call, up to the command prompt: made once
// for each name a benchmark uses.
bool NewCaller(Link& link, const std::string& name) {
  const char* steps[][2] = {{"Your name (first and last)? ", ""},
                            {"(Y/N)? [N] ", "y\r"},
                            {"characters)? ", "password\r"},
                            {"again? ", "password\r"},
                            {"(Y/N)? [Y] ", "n\r"},
                            {kFirstScreen, " "},
                            {"(y/n) [N] ?", "\r"}};
  for (auto& step : steps) {
    if (!link.WaitFor(step[0])) return false;
    link.Send(*step[1] == '\0' ? name + "\r" : step[1]);
  }
  return link.WaitFor(kPrompt);
}

std::string CallerName(int i) {
  return "Caller " + std::string(1, static_cast<char>('A' + i / 26)) + std::string(1, static_cast<char>('a' + i % 26));
}
std::string Address(int i) { return "127.0.1." + std::to_string(10 + i); }

// The caller whose account holds a quick hash (see
// BM_HostTelnetConnectToFirstScreenQuickHash).
constexpr int kQuick = 30;

// A board's RLogin opening for its caller, and the boards file of the one
// board that links to the bench's host from 127.0.0.1.
constexpr const char* kBoardSecret = "bench-secret";
std::string Opening(const std::string& secret, const std::string& name) {
  return std::string(1, '\0') + secret + '\0' + name + '\0' + "ansi-bbs/38400" + '\0';
}
std::string Opening(const std::string& name) { return Opening(kBoardSecret, name); }
// A board's entry: its tag, its one address, its secret and share.
std::string BoardEntry(const std::string& tag, const std::string& address, const std::string& secret, int nodes) {
  unsigned char hash[64];
  char hex[sizeof hash * 2 + 1];
  if (::sodium_init() < 0) throw std::runtime_error("libsodium");
  ::crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
  ::sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
  return "[" + tag + "]\nname = \"Board " + tag + "\"\naddresses = [\"" + address + "\"]\nsecret_hash = \"" + hex +
         "\"\nnodes = " + std::to_string(nodes) + "\n\n";
}
bool WriteBoards(const GameDir& dir) {
  std::ofstream(dir.path() / "DHBOARDS.INI") << BoardEntry("BENCH", "127.0.0.1", kBoardSecret, 30);
  return true;
}
constexpr const char* kLinkedCaller = "Linked Caller";

// One universe and one host for every benchmark of the run, with callers
// known to it, and a board's caller.
struct Bench {
  GameDir dir;
  const bool boards = WriteBoards(dir);
  HostRun host{dir, {"--nodes", "30", "--rlogin", "127.0.0.1:0"}};
  // The first caller's drop file for the door alone, on descriptor 3; and
  // the one the host wrote for the board's caller, kept apart.
  std::string drop, linked_drop;
  Bench() {
    for (int i = 0; i <= kQuick; ++i) {
      auto link = Open(Way::kTelnet, host, Address(i));
      if (!NewCaller(*link, CallerName(i))) throw std::runtime_error("no account for " + CallerName(i));
      link->Send("QY");
      link->WaitFor("Ranking top 10 players...");
    }
    // An Argon2id hash at libsodium's least limits: the hash names its own
    // limits, and the host checks it by them.
    char quick[crypto_pwhash_STRBYTES];
    if (::sodium_init() < 0 ||
        ::crypto_pwhash_str(quick, "password", 8, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0) {
      throw std::runtime_error("libsodium");
    }
    dh::host::AccountFile(dir.path().string()).SetHash(CallerName(kQuick), quick);
    const std::size_t ended = Ends();
    {
      Connection link(host.rlogin_port, "127.0.0.1");
      link.Send(Opening(kLinkedCaller));
      const std::vector<std::pair<std::string, std::string>> steps = {
          {kFirstScreen, " "}, {"(y/n) [N] ?", "\r"}, {kPrompt, "QY"}, {"Ranking top 10 players...", ""}};
      if (!link.Steps(steps)) {
        throw std::runtime_error("no linked caller");
      }
    }
    WaitForEnds(ended + 1);
    Call call;
    call.caller = CallerName(0);
    drop = dir.WriteDropFile(call, 2, 3).string();
    const std::filesystem::path linked = dir.work() / "linked";
    std::filesystem::create_directory(linked);
    linked_drop = (linked / "DOOR32.SYS").string();
    std::filesystem::copy_file(dir.path() / "node-1" / "DOOR32.SYS", linked_drop);
  }
  // Waits until the host's log has `ended` lines that end calls.
  void WaitForEnds(std::size_t ended) {
    while (Ends() < ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The calls the host's log says have ended.
  std::size_t Ends() {
    const std::string log = host.Log();
    std::size_t n = 0;
    for (auto at = log.find(", after "); at != std::string::npos; at = log.find(", after ", at + 1)) ++n;
    return n;
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The door alone, started on a socket with a drop file it has already, as
// the host starts it, to its first screen: the seconds that took (0 when the
// door ended first). Its end, after the caller's hang-up, is not counted.
double DoorToFirstScreen(Bench& b, const std::string& drop) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(fds[1], 3) != 3) ::_exit(126);
    ::setenv("DRIFTHAUL_NOW", kFirstDay, 1);
    ::setenv("DRIFTHAUL_SEED", "1", 1);
    ::execl(GameDir::Program("DH500T").c_str(), "DH500T", "--dir", b.dir.path().c_str(), drop.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  while (out.find(kFirstScreen) == std::string::npos) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  const double took = out.find(kFirstScreen) == std::string::npos ? 0 : Seconds(Clock::now() - start);
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return took;
}
// The first caller's door alone.
double DoorToFirstScreen(Bench& b) { return DoorToFirstScreen(b, b.drop); }

// A known caller through the host's telnet port: connect, log in, the node
// and the door, to the same first screen; the seconds that took (0 when it
// did not come). The call's end is not counted.
double HostToFirstScreen(Bench& b, int caller) {
  const std::size_t ended = b.Ends();
  double took = 0;
  {
    const auto start = Clock::now();
    TelnetLink link(b.host.telnet_port, Address(caller));
    if (LogIn(link, CallerName(caller))) took = Seconds(Clock::now() - start);
  }
  b.WaitForEnds(ended + 1);
  return took;
}

void BM_DoorOnSocketToFirstScreen(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    const double took = DoorToFirstScreen(b);
    if (took == 0) state.SkipWithError("the door ended before its first screen");
    state.SetIterationTime(took);
  }
}
BENCHMARK(BM_DoorOnSocketToFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime();

// Through the host: connect, log in (the password's hash is checked), the
// node and the door, to the same first screen.
void BM_HostTelnetConnectToFirstScreen(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    const double took = HostToFirstScreen(b, 0);
    if (took == 0) state.SkipWithError("no first screen");
    state.SetIterationTime(took);
  }
}
BENCHMARK(BM_HostTelnetConnectToFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime();

// A board's known caller through the host's RLogin port, timed as the board
// sees it: from its connect, through the opening, his player found (no
// password is checked), the node, the drop file and the door, to the last
// byte of his first screen. Each
// iteration also starts the door alone as BM_DoorOnSocketToFirstScreen does,
// with the drop file the host wrote for this caller (not counted in the
// time); x_door_alone is the link's time over the door's, side by side, and
// x_medians the same of their medians, which the stray slow call of a busy
// machine moves least.
void BM_LinkedCallerToFirstScreen(benchmark::State& state) {
  Bench& b = TheBench();
  std::vector<double> linked, door;
  for (auto _ : state) {
    const double alone = DoorToFirstScreen(b, b.linked_drop);
    const std::size_t ended = b.Ends();
    double took = 0;
    {
      const auto start = Clock::now();
      Connection link(b.host.rlogin_port, "127.0.0.1");
      link.Send(Opening(kLinkedCaller));
      if (link.WaitFor(kFirstScreen, 30)) took = Seconds(Clock::now() - start);
    }
    b.WaitForEnds(ended + 1);
    if (alone == 0 || took == 0) state.SkipWithError("no first screen");
    state.SetIterationTime(took);
    linked.push_back(took);
    door.push_back(alone);
  }
  const double door_sum = std::accumulate(door.begin(), door.end(), 0.0);
  state.counters["door_alone"] = benchmark::Counter(door_sum, benchmark::Counter::kAvgIterations);
  if (door_sum > 0) {
    state.counters["x_door_alone"] = std::accumulate(linked.begin(), linked.end(), 0.0) / door_sum;
    state.counters["x_medians"] = Median(linked) / Median(door);
  }
}
// (Iterations within the board's links a minute, kBoardLinksPerWindow.)
BENCHMARK(BM_LinkedCallerToFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// The share of that log-in that is the password's Argon2id check.
void BM_PasswordCheck(benchmark::State& state) {
  char hash[crypto_pwhash_STRBYTES];
  if (::sodium_init() < 0 || ::crypto_pwhash_str(hash, "password", 8, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    state.SkipWithError("libsodium");
  }
  for (auto _ : state) benchmark::DoNotOptimize(::crypto_pwhash_str_verify(hash, "password", 8));
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 250 checks of BM_TwoHundredFiftyLogInsAtOnce by libsodium alone, on as
// many threads as there are cores: each check maps and unmaps its memory,
// and the threads take turns at that.
void BM_TwoHundredFiftyPasswordChecksOnEveryCore(benchmark::State& state) {
  char hash[crypto_pwhash_STRBYTES];
  if (::sodium_init() < 0 || ::crypto_pwhash_str(hash, "password", 8, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                 crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    state.SkipWithError("libsodium");
  }
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  for (auto _ : state) {
    std::atomic<int> left = 250;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        while (left.fetch_sub(1) > 0) benchmark::DoNotOptimize(::crypto_pwhash_str_verify(hash, "password", 8));
      });
    }
    for (std::thread& t : pool) t.join();
  }
}
BENCHMARK(BM_TwoHundredFiftyPasswordChecksOnEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The host's own check: the same hash through libargon2 on a region kept
// from one check to the next.
void BM_PasswordCheckOnAKeptRegion(benchmark::State& state) {
  if (!dh::host::StartSodium()) state.SkipWithError("libsodium");
  const dh::host::Account account{"Caller", dh::host::HashPassword("password"), true};
  dh::host::CheckRegion region;
  for (auto _ : state) benchmark::DoNotOptimize(dh::host::PasswordMatches(account, "password", region));
}
BENCHMARK(BM_PasswordCheckOnAKeptRegion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of BM_TwoHundredFiftyLogInsAtOnce: the same 250 checks through
// the host's pool of check threads, one a core, on regions they reuse;
// "held" counts the regions still held once all are over.
void BM_TwoHundredFiftyPasswordChecksOnTheHostsPool(benchmark::State& state) {
  if (!dh::host::StartSodium()) state.SkipWithError("libsodium");
  const dh::host::Account account{"Caller", dh::host::HashPassword("password"), true};
  dh::host::PasswordChecks checks(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
  int wrong = 0;
  for (auto _ : state) {
    dh::host::asio::io_context io;
    for (int i = 0; i < 250; ++i) {
      dh::host::asio::co_spawn(
          io, [&]() -> dh::host::Task<void> { wrong += !co_await checks.Matches(account, "password"); },
          dh::host::asio::detached);
    }
    io.run();
  }
  if (wrong != 0) state.SkipWithError("a right password did not match");
  state.counters["held"] = checks.RegionsHeld();
  if (checks.RegionsHeld() != 0) state.SkipWithError("regions held after the checks");
  checks.Join();
}
BENCHMARK(BM_TwoHundredFiftyPasswordChecksOnTheHostsPool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The host's own cost: the same call by a caller whose account holds a hash
// at libsodium's least limits, which the host checks in microseconds instead
// of BM_PasswordCheck's time. Each iteration also starts the door alone
// (not counted in the time); x_door_alone is the host's time over the door's.
void BM_HostTelnetConnectToFirstScreenQuickHash(benchmark::State& state) {
  Bench& b = TheBench();
  double host = 0, door = 0;
  for (auto _ : state) {
    const double alone = DoorToFirstScreen(b), took = HostToFirstScreen(b, kQuick);
    if (alone == 0 || took == 0) state.SkipWithError("no first screen");
    state.SetIterationTime(took);
    host += took;
    door += alone;
  }
  state.counters["door_alone"] = benchmark::Counter(door, benchmark::Counter::kAvgIterations);
  if (door > 0) state.counters["x_door_alone"] = host / door;
}
BENCHMARK(BM_HostTelnetConnectToFirstScreenQuickHash)->Unit(benchmark::kMillisecond)->UseManualTime();

// A caller's name to his password prompt while two others' passwords are
// being checked: the account lookup does not wait for their hashes.
void BM_PasswordPromptWhileOthersHash(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    const std::size_t ended = b.Ends();
    {
      std::vector<std::unique_ptr<TelnetLink>> others;
      for (int i : {1, 2}) {
        others.push_back(std::make_unique<TelnetLink>(b.host.telnet_port, Address(i)));
        others.back()->WaitFor("Your name (first and last)? ");
        others.back()->Send(CallerName(i) + "\r");
        if (!others.back()->WaitFor("Password? ")) state.SkipWithError("no password prompt");
      }
      TelnetLink link(b.host.telnet_port, Address(3));
      if (!link.WaitFor("Your name (first and last)? ")) state.SkipWithError("no name prompt");
      for (auto& other : others) other->Send("password\r");
      const auto start = Clock::now();
      link.Send(CallerName(3) + "\r");
      if (!link.WaitFor("Password? ")) state.SkipWithError("no password prompt");
      state.SetIterationTime(Seconds(Clock::now() - start));
      for (auto& other : others) {
        if (!other->WaitFor(kFirstScreen)) state.SkipWithError("no first screen");
      }
    }
    b.WaitForEnds(ended + 2);
  }
}
// Its timed part is short beside the two hashes it waits on: a fixed count.
BENCHMARK(BM_PasswordPromptWhileOthersHash)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// A key at the command prompt ("D" shows the sector again) to the whole
// answer, the next prompt.
void BM_KeyToWholeAnswer(benchmark::State& state) {
  Bench& b = TheBench();
  const Way way = static_cast<Way>(state.range(0));
  const std::size_t ended = b.Ends();
  {
    auto link = Open(way, b.host, Address(1));
    if (!LogIn(*link, CallerName(1))) {
      state.SkipWithError("no log-in");
      return;
    }
    link->Send(" ");
    link->Send(" ");
    if (!link->WaitFor(kPrompt)) state.SkipWithError("no prompt");
    for (auto _ : state) {
      link->Send("D");
      if (!link->WaitFor(kPrompt)) state.SkipWithError("no answer");
    }
    link->Send("QY");
    link->WaitFor("Ranking top 10 players...");
  }
  b.WaitForEnds(ended + 1);
}
BENCHMARK(BM_KeyToWholeAnswer)
    ->ArgName("telnet0_ssh1_web2")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Thirty callers at once, a third on each way in, each from an address of
// his own: each logs in, moves and leaves. A call that does not reach its
// end is lost, and DHCHECK must find the universe clean after every round.
void BM_ThirtyCallersAtOnce(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    const std::size_t ended = b.Ends();
    std::vector<std::thread> callers;
    std::vector<int> done(30, 0);
    for (int i = 0; i < 30; ++i) {
      callers.emplace_back([&, i] {
        try {
          auto link = Open(static_cast<Way>(i % 3), b.host, Address(i));
          if (!LogIn(*link, CallerName(i))) return;
          link->Send("  ");
          if (!link->WaitFor(kPrompt)) return;
          link->Send("M" + std::to_string(2 + i % 5) + "\r");
          if (!link->WaitFor(kPrompt)) return;
          link->Send("QY");
          done[static_cast<std::size_t>(i)] = link->WaitFor("Ranking top 10 players...");
        } catch (const std::exception&) {
        }
      });
    }
    for (std::thread& t : callers) t.join();
    int lost = 0;
    for (int d : done) lost += !d;
    if (lost != 0) state.SkipWithError((std::to_string(lost) + " calls lost").c_str());
    state.PauseTiming();
    b.WaitForEnds(ended + 30);
    const Outcome check = b.dir.Run(GameDir::Program("DHCHECK"), {}, "", Call{});
    if (check.status != 0) state.SkipWithError(("DHCHECK: " + check.out).c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ThirtyCallersAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 250 known callers logging in at once through the host's telnet port, each
// from an address of his own, on 250 nodes: the time until the last of them
// has his first screen (a universe and a host of their own; every account
// holds a hash at libsodium's interactive limits). A caller turned away is
// counted in "refused".
void BM_TwoHundredFiftyLogInsAtOnce(benchmark::State& state) {
  constexpr int kCallers = 250;
  static GameDir dir;
  static HostRun host(dir, {"--nodes", std::to_string(kCallers)});
  static const bool accounts = [] {
    const std::string hash = dh::host::HashPassword("password");
    std::string file;
    for (int i = 0; i < kCallers; ++i) file += "0\t" + CallerName(i) + "\t" + hash + "\n";
    PutFile(dir.path() / dh::host::kAccountFileName, file);
    return true;
  }();
  (void)accounts;
  static std::size_t ended = 0;
  for (auto _ : state) {
    std::vector<std::thread> callers;
    std::vector<double> in(kCallers, 0);
    const auto start = Clock::now();
    for (int i = 0; i < kCallers; ++i) {
      callers.emplace_back([&, i] {
        TelnetLink link(host.telnet_port, "127.0." + std::to_string(2 + i / 200) + "." + std::to_string(1 + i % 200));
        if (LogIn(link, CallerName(i))) in[static_cast<std::size_t>(i)] = Seconds(Clock::now() - start);
      });
    }
    for (std::thread& t : callers) t.join();
    int refused = 0;
    double last = 0;
    for (double t : in) {
      refused += t == 0;
      last = std::max(last, t);
    }
    state.SetIterationTime(last);
    state.counters["refused"] = refused;
    // Every call hung up and logged before the next round.
    ended += kCallers - refused;
    while (host.WaitForLog(", after ", static_cast<int>(ended)) == false) {
    }
  }
}
BENCHMARK(BM_TwoHundredFiftyLogInsAtOnce)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// 100 linked callers from 5 boards (20 each, each board's share) and 20 host
// callers at once, each with his player made before: each reaches the
// prompt, moves and leaves. A call that does not reach its end is lost; no
// board may be turned away within its share, and DHCHECK must find the
// universe clean after.
void BM_HundredLinkedAndTwentyHostCallersAtOnce(benchmark::State& state) {
  constexpr int kBoards = 5, kPerBoard = 20, kHost = 20, kCallers = kBoards * kPerBoard + kHost;
  GameDir dir("Y\nsecret\n\n200\nDHTOP10.TXT\n15\nN\n60\n");  // room for 200 players
  std::string boards;
  for (int b = 0; b < kBoards; ++b) {
    boards += BoardEntry("B" + std::to_string(b), "127.0.3." + std::to_string(b + 1), "secret-" + std::to_string(b),
                         kPerBoard);
  }
  PutFile(dir.path() / "DHBOARDS.INI", boards);
  char quick[crypto_pwhash_STRBYTES];
  if (::crypto_pwhash_str(quick, "password", 8, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0) {
    throw std::runtime_error("libsodium");
  }
  std::string accounts;
  for (int i = 0; i < kHost; ++i) accounts += "0\t" + CallerName(i) + "\t" + quick + "\n";
  PutFile(dir.path() / dh::host::kAccountFileName, accounts);
  HostRun host(dir, {"--nodes", std::to_string(kCallers), "--rlogin", "127.0.0.1:0"});
  // Caller i's call to the prompt (a new player's, or a known one's), a move
  // and his leave; true when it reached its end.
  const auto call = [&](int i, bool known) {
    const int board = i / kPerBoard;
    std::unique_ptr<TelnetLink> link;
    if (board < kBoards) {
      link = std::make_unique<TelnetLink>(host.rlogin_port, "127.0.3." + std::to_string(board + 1));
      link->Send(Opening("secret-" + std::to_string(board), "Linked " + CallerName(i)));
      if (!link->WaitFor(kFirstScreen)) return false;
    } else if (!LogIn(*(link = std::make_unique<TelnetLink>(host.telnet_port, Address(i - kBoards * kPerBoard))),
                      CallerName(i - kBoards * kPerBoard))) {
      return false;
    }
    link->Send(known ? "  " : " ");
    if (!known && !link->WaitFor("(y/n) [N] ?")) return false;
    if (!known) link->Send("\r");
    if (!link->WaitFor(kPrompt)) return false;
    link->Send("M2\r");
    if (!link->WaitFor(kPrompt)) return false;
    link->Send("QY");
    return link->WaitFor("Ranking top 10 players...");
  };
  for (int i = 0; i < kCallers; ++i) {
    if (!call(i, false)) throw std::runtime_error("no player for caller " + std::to_string(i));
  }
  for (auto _ : state) {
    const std::size_t ended = static_cast<std::size_t>(kCallers) * (1 + state.iterations());
    std::vector<std::thread> callers;
    std::vector<int> done(kCallers, 0);
    for (int i = 0; i < kCallers; ++i) {
      callers.emplace_back([&, i] { done[static_cast<std::size_t>(i)] = call(i, true); });
    }
    for (std::thread& t : callers) t.join();
    state.PauseTiming();
    int lost = 0;
    for (int d : done) lost += !d;
    host.WaitForLog(", after ", static_cast<int>(ended));
    const std::string log = host.Log();
    std::size_t refused = 0;
    for (auto at = log.find("refused"); at != std::string::npos; at = log.find("refused", at + 1)) ++refused;
    state.counters["lost"] = lost;
    state.counters["refused"] = static_cast<double>(refused);
    const Outcome check = dir.Run(GameDir::Program("DHCHECK"), {}, "", Call{});
    state.ResumeTiming();
    if (lost != 0 || refused != 0) {
      state.SkipWithError((std::to_string(lost) + " calls lost, " + std::to_string(refused) + " refused").c_str());
    } else if (check.status != 0) {
      state.SkipWithError(("DHCHECK: " + check.out).c_str());
    }
  }
}
BENCHMARK(BM_HundredLinkedAndTwentyHostCallersAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace dh::e2e

BENCHMARK_MAIN();
