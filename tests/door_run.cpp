/*
 * Runs the built programs as child processes and turns each run into an exit status, captured
 * bytes and screen lines. For a call that runs to its end, input goes into a scratch file, the
 * program is forked on it, and its output files are read once it has exited. GameDir owns a
 * temporary universe that later calls and direct record edits share through one data file.
 * LiveCall keeps its link to the child open, so a test can type, read and hang up midway. Programs
 * running at once need separate scratch folders, because the file names inside are fixed.
 */
#include "tests/door_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "store/data_file.h"
#include "store/random.h"
#include "testing/test_dir.h"

namespace dh::e2e {
namespace fs = std::filesystem;
namespace {

// Set with alarm just before execv. A pending alarm survives exec, so it still counts against the
// program that was started.
constexpr unsigned kWatchdogSeconds = 60;

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// Starts program in dir with standard input from in_path and output to the
// files out_path and err_path; close_fd (the test's end of a socket) is
// The game's clock and dice of a call, for the program about to start.
void SetClockAndDice(const Call& call) {
  ::setenv("DRIFTHAUL_NOW", call.now.c_str(), 1);
  ::setenv("DRIFTHAUL_SEED", call.seed.c_str(), 1);
  // An empty value removes the variable instead of setting it to "", so rolls inherited from the
  // test's own environment cannot reach the program.
  if (call.rolls.empty()) {
    ::unsetenv("DRIFTHAUL_ROLLS");
  } else {
    ::setenv("DRIFTHAUL_ROLLS", call.rolls.c_str(), 1);
  }
}

// closed in the child.
pid_t Spawn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
            const Call& call, const fs::path& in_path, const fs::path& out_path, const fs::path& err_path,
            int close_fd) {
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  // Everything below runs in the child, which leaves only through execv or _exit. It must not
  // return into the test or run the test's exit handlers.
  if (pid != 0) return pid;
  if (close_fd >= 0) ::close(close_fd);
  // Status 126 means the setup failed and 127 that execv did. The three files are opened after
  // this step, so relative paths would be looked up in dir.
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  SetClockAndDice(call);
  const int in = ::open(in_path.c_str(), O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) ::_exit(126);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  // These pointers refer to the strings in argv_text, which must not change from here on; execv
  // needs the null at the end.
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::alarm(kWatchdogSeconds);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Waits for the program started with its files in scratch and reads them.
Outcome Collect(pid_t pid, const fs::path& scratch) {
  // The wait comes before the files are read, since they are complete only once the program has
  // ended.
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  Outcome o;
  o.status = StatusOf(raw);
  o.out = FileBytes(scratch / "out");
  o.err = FileBytes(scratch / "err");
  return o;
}

}  // namespace

std::vector<std::string> Outcome::Lines() const { return ScreenLines(out); }

// Keeps one line and a cursor column while walking the bytes. For example "abc\rX\n" gives "Xbc":
// the carriage return moves the cursor to 0 and X replaces only the a.
std::vector<std::string> ScreenLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t col = 0;
  auto end_line = [&] {
    // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased and an empty one is kept.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    line.clear();
    col = 0;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0xff && i + 1 < bytes.size()) {  // telnet: IAC command [option], IAC SB ... IAC SE
      const auto cmd = static_cast<unsigned char>(bytes[i + 1]);
      if (cmd == 250) {
        const auto se = bytes.find("\xff\xf0", i);
        // se + 1 is the closing 0xf0, and the loop's own ++i steps past it. Without a closing pair
        // the rest of the bytes is dropped.
        i = se == std::string::npos ? bytes.size() : se + 1;
      } else {
        // Commands 251 to 254 carry an option byte, so three bytes go: from i = 0 this gives 2 and
        // the loop's ++i makes it 3. Other commands take two bytes.
        i += cmd >= 251 && cmd <= 254 ? 2 : 1;
      }
    } else if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // Skips the parameters up to the final byte, the m in "\x1b[1;31m", which ++i then passes.
      // Cursor movements are dropped too, not carried out.
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
    } else if (c == '\n') {
      end_line();
    } else if (c == '\r') {
      col = 0;
    } else if (c == '\b') {
      // Moves back without erasing, as a terminal does. An echoed rubout "ab\b \b" leaves "a ",
      // which end_line trims to "a".
      if (col > 0) --col;
    } else if (c >= 32) {
      // col never passes line.size(), because only writing a character advances it, so the other
      // case is exactly the end of the line.
      if (col < line.size()) {
        line[col] = static_cast<char>(c);
      } else {
        line.push_back(static_cast<char>(c));
      }
      ++col;
    }
  }
  // Keeps a last line without a line feed, such as a prompt waiting for a key. Text that ends in a
  // line feed gets no extra empty line.
  if (!line.empty()) end_line();
  return lines;
}

// The whole line must match. Lines from ScreenLines have lost their trailing blanks, so a text
// that ends in one is not found among them.
int Find(const std::vector<std::string>& lines, const std::string& text, int from) {
  for (int i = from < 0 ? 0 : from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<std::size_t>(i)] == text) return i;
  }
  return -1;
}

bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
  int at = 0;
  for (const std::string& t : texts) {
    at = Find(lines, t, at);
    if (at < 0) return false;
    // Steps past the match, so a text listed twice needs two separate lines.
    ++at;
  }
  return true;
}

GameDir::GameDir(const std::string& answers, const std::string& now) {
  std::string pattern = (fs::temp_directory_path() / "drifthaul-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the name of the folder it made.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  work_ = pattern;
  // The game gets a folder below work_, which keeps the scratch and drop files out of the
  // directory that CopyGameTo copies.
  game_ = work_ / "game";
  fs::create_directory(game_);
  Call call;
  call.now = now;
  const Outcome made = Run(Program("DHINT500"), {}, answers, call);
  if (made.status != 0) throw std::runtime_error("DHINT500 failed: " + made.err);
}

GameDir::~GameDir() {
  // This must come before the removal, as DHCHECK runs in game_ and its output lands in work_. A
  // failure is recorded with EXPECT_EQ and does not throw, which a destructor must avoid.
  if (check_at_end_ && fs::exists(game_ / kDataFileName)) {
    const Outcome check = Run(Program("DHCHECK"), {}, "", Call{});
    EXPECT_EQ(check.status, 0) << "DHCHECK on the universe the test left:\n" << check.out << check.err;
  }
  // With an error_code, remove_all reports a failure there and does not throw out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(work_, ignored);
}

std::string GameDir::Program(const std::string& name) {
  // DH500T and DHCHECK sit in folders of their own name; other names are looked up under DHINT, so
  // DHINT500 becomes DHINT/DHINT500.
  const std::string folder = name == "DH500T" || name == "DHCHECK" ? name : "DHINT";
  return std::string(DRIFTHAUL_BINARY_DIR) + "/" + folder + "/" + name;
}

pid_t StartProgram(const fs::path& dir, const fs::path& scratch, const std::string& program,
                   const std::vector<std::string>& args, const std::string& input, const Call& call) {
  PutFile(scratch / "input", input);
  return Spawn(dir, program, args, call, scratch / "input", scratch / "out", scratch / "err", -1);
}

Outcome RunProgram(const fs::path& dir, const fs::path& scratch, const std::string& program,
                   const std::vector<std::string>& args, const std::string& input, const Call& call) {
  return Collect(StartProgram(dir, scratch, program, args, input, call), scratch);
}

// Each run writes over input, out and err in work_, so runs through here must follow one another.
// An Outcome holds its own copy of the bytes.
Outcome GameDir::Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                     const Call& call, const fs::path& start) {
  return RunProgram(start.empty() ? game_ : start, work_, program, args, input, call);
}

fs::path GameDir::WriteDropFile(const Call& call, int comm_type, int handle, const fs::path& folder) {
  // The file name is fixed, so a second call with the same folder replaces the first one's drop
  // file.
  const fs::path drop = (folder.empty() ? work_ : folder) / "DOOR32.SYS";
  PutFile(drop, std::to_string(comm_type) + "\r\n" + std::to_string(handle) +
                    "\r\n38400\r\nStarport BBS\r\n1\r\n" + call.caller + "\r\n" + call.caller +
                    "\r\n10\r\n90\r\n" + (call.ansi ? "1" : "0") + "\r\n1\r\n");
  return drop;
}

std::vector<std::string> GameDir::CallArguments(const Call& call, const fs::path& folder) {
  std::vector<std::string> args = call.options;
  // A local call has no drop file written for it. The others get comm type 0 and handle 0, which
  // goes with playing on standard input and output.
  if (std::find(args.begin(), args.end(), "--local") != args.end()) {
    args.insert(args.end(), {"--name", call.caller});
  } else {
    args.push_back(WriteDropFile(call, 0, 0, folder).string());
  }
  return args;
}

Outcome GameDir::Play(const Call& call) { return Run(Program("DH500T"), CallArguments(call), call.keys, call); }

std::vector<Outcome> GameDir::PlayAtOnce(const std::vector<Call>& calls) {
  std::vector<fs::path> scratch;
  std::vector<pid_t> pids;
  // All programs are started before the first is collected; collecting inside this loop would play
  // the calls one after another. Output goes to files, so a program not yet collected is not held
  // up by a full pipe.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    scratch.push_back(work_ / ("node" + std::to_string(i + 1)));
    fs::create_directories(scratch.back());
    pids.push_back(StartProgram(game_, scratch.back(), Program("DH500T"), CallArguments(calls[i], scratch.back()),
                                calls[i].keys, calls[i]));
  }
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < calls.size(); ++i) outcomes.push_back(Collect(pids[i], scratch[i]));
  return outcomes;
}

namespace {

// A TCP connection over the loopback interface, as a board's telnet server
// holds one: fds[0] the caller's end, fds[1] the board's (inherited by the
// game).
void Connect(int fds[2]) {
  // The port stays 0, so the system picks a free one and getsockname fills it into address for the
  // connect below.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* a = reinterpret_cast<sockaddr*>(&address);
  if (listener < 0 || ::bind(listener, a, sizeof address) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, a, &length) != 0) {
    throw std::runtime_error("no loopback listener");
  }
  fds[0] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fds[0] < 0 || ::connect(fds[0], a, sizeof address) != 0) throw std::runtime_error("loopback connect failed");
  // The connect above succeeds before this accept because the listener's backlog takes it. The
  // accepted socket has no SOCK_CLOEXEC, unlike the other two, so it stays open across exec under
  // the number the drop file names.
  fds[1] = ::accept(listener, nullptr, nullptr);
  ::close(listener);
  if (fds[1] < 0) throw std::runtime_error("loopback accept failed");
}

}  // namespace

Outcome GameDir::PlayOverSocket(const Call& call) {
  int fds[2];
  Connect(fds);
  std::vector<std::string> args = call.options;
  args.push_back(WriteDropFile(call, 2, fds[1]).string());
  // Standard input is empty, so the keys can reach the game only over the socket.
  PutFile(work_ / "input", "");
  const pid_t pid =
      Spawn(game_, Program("DH500T"), args, call, work_ / "input", work_ / "out", work_ / "err", fds[0]);
  ::close(fds[1]);
  // A write may take only part of the keys, so this goes on from where it stopped, and gives up
  // when the write fails.
  for (std::size_t done = 0; done < call.keys.size();) {
    const ssize_t n = ::write(fds[0], call.keys.data() + done, call.keys.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  Outcome o;
  char buf[4096];
  // Reads until the connection ends. That works because the test closed its copy of fds[1] after
  // the fork; an open copy would keep the connection alive after the game exits.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) o.out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  o.status = StatusOf(raw);
  // Anything the game wrote to standard output follows the socket's bytes.
  o.out += FileBytes(work_ / "out");
  o.err = FileBytes(work_ / "err");
  return o;
}

RawRecord GameDir::Record(int n) {
  DataFile data(retry_, clock_, (game_ / kDataFileName).string());
  return data.Read(n);
}

// Sectors are stored after the players: if last_player_record() is 71, sector 9 is record 80.
SectorRecord GameDir::Sector(int s) { return SectorRecord(Record(Settings().last_player_record() + s)); }

void GameDir::ChangeRecord(int n, const std::function<void(RawRecord&)>& change) {
  DataFile data(retry_, clock_, (game_ / kDataFileName).string());
  data.Update(n, change);
}

// change works on a typed record, whose raw form is then assigned back so that ChangeRecord's
// update receives the edit.
void GameDir::ChangePlayer(int p, const std::function<void(PlayerRecord&)>& change) {
  ChangeRecord(p, [&](RawRecord& raw) {
    PlayerRecord r(raw);
    change(r);
    raw = r.raw;
  });
}

void GameDir::ChangeSector(int s, const std::function<void(SectorRecord&)>& change) {
  // The settings are read while the arguments are worked out, so that read is over before the
  // update begins.
  ChangeRecord(Settings().last_player_record() + s, [&](RawRecord& raw) {
    SectorRecord r(raw);
    change(r);
    raw = r.raw;
  });
}

std::string GameDir::File(const std::string& name) const { return FileBytes(game_ / name); }

// Files of the same name in the target are overwritten and others there stay. copy_file does not
// copy folders, so the game directory has to be flat.
void GameDir::CopyGameTo(const fs::path& to) const {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(game_)) {
    fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
}

LiveCall::LiveCall(GameDir& dir, const Call& call, Link link) {
  // Calls at the same time have drop files of their own, as board nodes do.
  static int calls = 0;
  scratch_ = dir.work() / ("live" + std::to_string(++calls));
  fs::create_directories(scratch_);
  std::vector<std::string> argv_text = {call.program.empty() ? GameDir::Program("DH500T") : call.program};
  // CallArguments would write a drop file of comm type 0, so a socket call takes just the options
  // here and adds its own drop file once the handle is known.
  std::vector<std::string> args = link == Link::kSocket ? call.options : dir.CallArguments(call, scratch_);
  const fs::path err_path = scratch_ / "err";
  int child_in = -1, child_out = -1, board_end = -1;
  if (link == Link::kSocket) {
    int fds[2];
    Connect(fds);
    to_game_ = from_game_ = fds[0];
    board_end = fds[1];
    args.push_back(dir.WriteDropFile(call, 2, board_end, scratch_).string());
    // The socket carries the whole call, so standard input and output lead nowhere.
    child_in = ::open("/dev/null", O_RDONLY);
    child_out = ::open("/dev/null", O_WRONLY);
  } else if (link == Link::kTerminal) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    to_game_ = from_game_ = master;
    // The test keeps this end open in terminal_ after the fork, unlike the child's ends of the
    // other links.
    child_in = child_out = terminal_ = slave;
  } else {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
    child_in = in[0];
    to_game_ = in[1];
    from_game_ = out[0];
    child_out = out[1];
  }
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid comes before
    // TIOCSCTTY.
    if (link == Link::kTerminal) {
      ::setsid();
      ::ioctl(child_in, TIOCSCTTY, 0);
    }
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    SetClockAndDice(call);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0) ::_exit(126);
    ::dup2(child_in, 0);
    ::dup2(child_out, 1);
    ::dup2(err, 2);
    // Drops the test's ends of this and other live links. A child holding the write end of its own
    // input pipe would never see it end when the test hangs up. The board's socket is spared
    // because the drop file names it; on other links board_end is -1 and matches nothing.
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != board_end) ::close(fd);
    }
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::alarm(kWatchdogSeconds);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // With the child's ends closed here, reading from a pipe reports its end once the program has
  // gone.
  if (link != Link::kTerminal) {
    ::close(child_in);
    ::close(child_out);
  }
  if (board_end >= 0) ::close(board_end);
}

LiveCall::~LiveCall() {
  // pid_ is still positive only when Finish has not reaped the program; waiting after the kill
  // leaves no zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  HangUp();
  if (terminal_ >= 0) ::close(terminal_);
}

void LiveCall::Type(const std::string& keys) {
  // Returns quietly when the link is gone, also after HangUp, when the descriptor is -1.
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = ::write(to_game_, keys.data() + done, keys.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool LiveCall::ReadSome(int timeout_ms) {
  if (from_game_ < 0) return false;
  pollfd p{from_game_, POLLIN, 0};
  // A timeout also returns true: it means only that the output has not ended, so callers keep
  // their own deadline.
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[4096];
  const ssize_t n = ::read(from_game_, buf, sizeof buf);
  if (n <= 0) return false;  // the program closed its end (a terminal gives EIO)
  out_.append(buf, static_cast<std::size_t>(n));
  return true;
}

// Searches everything since the last Clear, so text that has already arrived matches at once, even
// from an earlier screen.
bool LiveCall::WaitFor(const std::string& text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (out_.find(text) == std::string::npos) {
    // Reads in slices of at most 50 ms so that the deadline is checked often, and looks once more
    // before giving up.
    if (std::chrono::steady_clock::now() >= until || !ReadSome(50)) return out_.find(text) != std::string::npos;
  }
  return true;
}

void LiveCall::ReadFor(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until && ReadSome(50)) {
  }
}

void LiveCall::Signal(int sig) { ::kill(pid_, sig); }

void LiveCall::HangUp() {
  if (to_game_ >= 0) ::close(to_game_);
  // A socket or terminal uses one descriptor both ways, which must be closed once. The -1 below
  // makes a second HangUp do nothing.
  if (from_game_ >= 0 && from_game_ != to_game_) ::close(from_game_);
  to_game_ = from_game_ = -1;
}

Outcome LiveCall::Finish() {
  int raw = 0;
  // Reading on while the program runs keeps a full pipe from holding it up.
  while (::waitpid(pid_, &raw, WNOHANG) != pid_) {
    // The output can end before the process does, so from here a blocking wait is enough.
    if (!ReadSome(50)) {
      ::waitpid(pid_, &raw, 0);
      break;
    }
  }
  // Tells the destructor that there is nothing left to kill or reap.
  pid_ = -1;
  // Bytes sent just before the exit may still be waiting in the link. This takes what is there
  // without waiting and stops when nothing is ready or the output ends.
  for (pollfd p{from_game_, POLLIN, 0}; from_game_ >= 0 && ::poll(&p, 1, 0) > 0 && ReadSome(0);) {
  }
  Outcome o;
  o.status = StatusOf(raw);
  // Holds what came since the last Clear, which empties out_.
  o.out = out_;
  o.err = FileBytes(scratch_ / "err");
  return o;
}

}  // namespace dh::e2e
