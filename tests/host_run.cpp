/*
 * Runs the host under test as a child process and plays its callers against it. A HostRun forks
 * DHHOST with its output in files, polls the log until the start line shows, then takes the ports
 * from what the host printed; the clients are built from those ports. WaitFor, Steps and Closed
 * are written once over the virtual Send and ReadSome, which a pseudo-terminal and a socket each
 * supply. Received bytes gather in one growing string with a mark behind the last match, so waits
 * must be made in the order the texts come.
 */
#include "tests/host_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

#include "testing/test_dir.h"

namespace dh::e2e {
namespace fs = std::filesystem;
namespace {

using Moment = std::chrono::steady_clock::time_point;

Moment After(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}
bool Past(Moment m) { return std::chrono::steady_clock::now() >= m; }

// The pointers lead into the strings of text, which must stay alive and unchanged until exec; the
// closing null is how exec finds the end.
std::vector<char*> Argv(std::vector<std::string>& text) {
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Appends what fd has to out; false at its end.
bool ReadInto(int fd, int timeout_ms, std::string& out) {
  pollfd p{fd, POLLIN, 0};
  // A timeout or an interrupted poll counts as "not ended", so true does not mean that bytes came.
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  // An error is an end too: on Linux a pseudo-terminal's master fails with EIO once its other side
  // is closed, and a reset socket fails rather than reading 0.
  if (n <= 0) return false;
  out.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Finds text in out from `seen` on, moving `seen` past it.
bool Found(const std::string& out, const std::string& text, std::size_t& seen) {
  // On a miss `seen` stays put, so a text split between two reads is found once its second half
  // has come.
  const auto at = out.find(text, seen);
  if (at == std::string::npos) return false;
  seen = at + text.size();
  return true;
}

}  // namespace

HostRun::HostRun(GameDir& dir, const std::vector<std::string>& options) : dir_(dir) {
  std::vector<std::string> args = {std::string(DRIFTHAUL_BINARY_DIR) + "/DHHOST/DHHOST",
                                   "--ssh",
                                   "127.0.0.1:0",
                                   "--telnet",
                                   "127.0.0.1:0",
                                   "--web",
                                   "127.0.0.1:0"};
  args.insert(args.end(), options.begin(), options.end());
  const fs::path out = dir.work() / "host.out", err = dir.work() / "host.err";
  // Taken before the fork: measured later, it could already count the new host's start line, and
  // the wait below would miss it.
  const std::size_t logged = Log().size();  // an earlier host's lines
  pid_ = ::fork();
  if (pid_ == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::setenv("DRIFTHAUL_NOW", kFirstDay, 1);
    ::setenv("DRIFTHAUL_SEED", "1", 1);
    ::unsetenv("DRIFTHAUL_ROLLS");
    // Truncated at each start, so Errors() tells of the latest host only, while the log is
    // searched from `logged` on.
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::close_range(3, ~0U, 0);
    ::execv(args[0].c_str(), Argv(args).data());
    ::_exit(127);
  }
  const Moment until = After(30);
  while (Log().find("host started", logged) == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int raw = 0;
    // A host that dies early is noticed at the next 20 ms poll instead of after the full 30
    // seconds.
    if (::waitpid(pid_, &raw, WNOHANG) == pid_ || Past(until)) {
      pid_ = -1;
      throw std::runtime_error("DHHOST did not start: " + FileBytes(err));
    }
  }
  const std::string said = FileBytes(out);
  std::smatch m;
  if (std::regex_search(said, m, std::regex("ssh -p ([0-9]+) ")))
    ssh_port = static_cast<unsigned short>(std::stoi(m[1]));
  if (std::regex_search(said, m, std::regex("telnet 127\\.0\\.0\\.1 ([0-9]+)"))) {
    telnet_port = static_cast<unsigned short>(std::stoi(m[1]));
  }
  if (std::regex_search(said, m, std::regex("Browser callers: (\\S+)"))) page = m[1];
  if (std::regex_search(said, m, std::regex("RLogin links: [0-9.]+:([0-9]+)"))) {
    rlogin_port = static_cast<unsigned short>(std::stoi(m[1]));
  }
}

HostRun::~HostRun() {
  // After Stop or Kill pid_ is -1 and nothing is checked here, so a test that calls Stop itself
  // must look at the status it returns.
  if (pid_ > 0 && Stop() != 0) ADD_FAILURE() << "DHHOST ended with status " << status_ << ":\n" << Errors();
}

void HostRun::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  status_ = 0;
}

void HostRun::Signal(int signal) { ::kill(pid_, signal); }

int HostRun::Stop(double seconds) {
  // A repeated Stop gives the remembered status; after Kill that is 0.
  if (pid_ <= 0) return status_;
  ::kill(pid_, SIGTERM);
  const Moment until = After(seconds);
  int raw = 0;
  while (::waitpid(pid_, &raw, WNOHANG) != pid_) {
    if (Past(until)) {
      ADD_FAILURE() << "DHHOST did not end within " << seconds << " s of SIGTERM";
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  // An end by a signal, the SIGKILL above included, gives -1.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return status_;
}

std::string HostRun::Log() const { return dir_.File("DHHOST.LOG"); }
std::string HostRun::Errors() const { return FileBytes(dir_.work() / "host.err"); }

// Counts from the log's beginning, so lines of an earlier host in the same directory count towards
// `times`. More matches than asked for also satisfy it.
bool HostRun::WaitForLog(const std::string& text, int times) const {
  const Moment until = After(20);
  for (;;) {
    const std::string log = Log();
    int found = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    if (found >= times) return true;
    if (Past(until)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Caller::WaitFor(const std::string& text, double seconds) {
  const Moment until = After(seconds);
  // What has already arrived is searched before any read, as one read may bring the texts of
  // several steps.
  while (!Found(received_, text, seen_)) {
    if (Past(until) || !ReadSome(50)) return Found(received_, text, seen_);
  }
  return true;
}

bool Caller::Steps(const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [text, keys] : steps) {
    if (!WaitFor(text)) {
      ADD_FAILURE() << "\"" << text << "\" never came:\n" << received_;
      return false;
    }
    // Empty keys send nothing, which makes a step a pure wait. A failed send is not reported here;
    // it shows when the next step's text does not come.
    Send(keys);
  }
  return true;
}

TerminalProgram::TerminalProgram(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // The child needs a session of its own before it can take the slave as controlling terminal,
  // which is what /dev/tty then opens. The parent closes its slave copy, or the master would not
  // report the end when the program goes.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close_range(3, ~0U, 0);
    ::setenv("TERM", "xterm", 1);
    ::execvp(args[0].c_str(), Argv(args).data());
    ::_exit(127);
  }
  ::close(slave);
}

TerminalProgram::~TerminalProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(master_);
}

bool TerminalProgram::Send(const std::string& keys) {
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = ::write(master_, keys.data() + done, keys.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void TerminalProgram::Signal(int signal) { ::kill(pid_, signal); }

bool TerminalProgram::ReadSome(int timeout_ms) { return ReadInto(master_, timeout_ms, received_); }

int TerminalProgram::Finish(double seconds) {
  const Moment until = After(seconds);
  int raw = 0;
  while (::waitpid(pid_, &raw, WNOHANG) != pid_) {
    if (Past(until)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      break;
    }
    // Reading while waiting keeps the terminal's buffer from filling, which would block the
    // program in a write so that it never ended.
    ReadSome(50);
  }
  pid_ = -1;
  // Collects output written just before the exit. ReadSome(0) is also true when nothing is there,
  // so the poll stops the loop if another process still holds the terminal open.
  while (ReadSome(0)) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

Connection::Connection(unsigned short port, const std::string& from) {
  // Close-on-exec, since a copy inherited by a started program would keep the connection open
  // after Close.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{}, host{};
  source.sin_family = host.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
  host.sin_port = htons(port);
  const int yes = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&host), sizeof host) != 0) {
    throw std::runtime_error("no connection to the host from " + from);
  }
}

Connection::~Connection() { Close(); }

void Connection::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Connection::Reset() {
  // Lingering for 0 seconds makes close drop unsent data and send a reset.
  const linger now{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  Close();
}

bool Connection::Send(const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    // Without MSG_NOSIGNAL, writing to a connection the host has closed would raise SIGPIPE and
    // end the whole test program.
    const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool Connection::ReadSome(int timeout_ms) {
  // The end is remembered, and a connection closed from this side counts as ended, so Closed() is
  // then true at once.
  if (closed_ || fd_ < 0) return false;
  closed_ = !ReadInto(fd_, timeout_ms, received_);
  return !closed_;
}

bool Caller::Closed(double seconds) {
  const Moment until = After(seconds);
  while (ReadSome(50)) {
    if (Past(until)) return false;
  }
  return true;
}

std::vector<std::string> SshClient(const HostRun& host, const std::filesystem::path& known_hosts,
                                   const std::vector<std::string>& options, const std::vector<std::string>& command) {
  std::vector<std::string> argv = {"ssh", "-F", "/dev/null", "-p", std::to_string(host.ssh_port), "-o",
                                   "StrictHostKeyChecking=accept-new", "-o", "UserKnownHostsFile=" + known_hosts.string(),
                                   "-o", "BatchMode=yes", "-o", "LogLevel=ERROR"};
  // ssh keeps the first value it gets for an option, so an "-o" given here cannot override those
  // above. Words after the address are the remote command.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("127.0.0.1");
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// The name must be spelt as the host shows it, since the second prompt is matched with it inside.
bool MakeAccount(Caller& c, const std::string& name, const std::string& password) {
  return c.Steps({{"Your name (first and last)? ", name + "\r"},
                  {"Make a new account for " + name + " (Y/N)? [N] ", "y\r"},
                  {"Choose a password (at least 6 characters)? ", password + "\r"},
                  {"The same password again? ", password + "\r"},
                  {"Do you want ANSI colour (Y/N)? [Y] ", "n\r"},
                  {"Your account is made.", ""}});
}

// Stops with the key not yet pressed; the test sends it to go on into the game.
bool LogInAs(Caller& c, const std::string& name, const std::string& password) {
  return c.Steps({{"Your name (first and last)? ", name + "\r"},
                  {"Password? ", password + "\r"},
                  {"Press any key to continue...", ""}});
}

}  // namespace dh::e2e
