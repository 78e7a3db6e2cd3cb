/*
 * Carries the door's kit operations over file descriptors to one caller. Output passes through Put
 * and PutRaw into gathered_, and Flush hands it to WriteOut, which waits for a slow link only
 * within limits. Input comes the other way: NextByte polls and reads, NextKey decodes, and the
 * line and key readers build the game's answer from that. An operation starts with Check, so a
 * lost caller or a spent time limit surfaces as CallEnded before anything new is done. Other link
 * errors become Skipped, which abandons just the current operation, until AbsorbLinkError itself
 * throws.
 */
#include "door/stream_kit.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "door/hang_up.h"
#include "store/fault.h"

namespace dh {
namespace {

constexpr char kIdleNotice[] = "You have been idle too long.";
constexpr char kMaxTimeNotice[] = "You have reached the time limit for this game.";
constexpr char kTimeLeftNotice[] = "Your time for this call is used up.";
// Unprompt blanks one column for each byte of the two prompts, so they must stay plain ASCII and
// fit on one screen line.
constexpr char kPausePrompt[] = "Press any key to continue...";
constexpr char kPagePrompt[] = "More? (Enter = next page, E = end) ";

// A caller who takes no output for this long is gone, whatever the limits.
constexpr long long kMostWriteWaitSeconds = 180;

// A link error that was absorbed: the kit operation that met it is skipped.
struct Skipped {};

// Takes the error as a value, because later calls may change errno. Must run inside
// SkipOnLinkError, which is what catches Skipped.
[[noreturn]] void LinkError(RetryState& retry, const char* what, int err) {
  AbsorbLinkError(retry, std::string("caller's link: ") + what + ": " + std::strerror(err));
  throw Skipped{};
}

// Errors that mean the caller is gone rather than a fault of the link.
bool IsHangUp(int err, int fd) {
  switch (err) {
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ETIMEDOUT:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
      return true;
    // A terminal reports EIO once its other side is closed; on any other descriptor it counts as a
    // fault of the link.
    case EIO:
      return ::isatty(fd) == 1;
    default:
      return false;
  }
}

// Catches Skipped alone: CallEnded and a fatal RunTimeError must pass through to the game.
template <class F>
void SkipOnLinkError(F&& f) {
  try {
    f();
  } catch (const Skipped&) {
  }
}

}  // namespace

StreamKit::StreamKit(RetryState& r, Clock& clock, Link link, int in_fd, int out_fd, CallerInfo caller,
                     bool offer_telnet)
    : Kit(r),
      clock_(clock),
      link_(link),
      in_fd_(in_fd),
      out_fd_(out_fd),
      caller_(std::move(caller)),
      offer_telnet_(offer_telnet) {
  WatchForHangUp();
  struct stat st {};
  const int flags = ::fcntl(out_fd_, F_GETFL);
  if (::fstat(out_fd_, &st) == 0 && S_ISSOCK(st.st_mode)) {
    socket_ = true;
    // A screen goes out at once, not after the caller's acknowledgement of
    // the one before (a Unix socket refuses the option, which does no harm).
    const int on = 1;
    ::setsockopt(out_fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  } else if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && !S_ISREG(st.st_mode)) {
    // Opening through /proc makes a new open file description, so O_NONBLOCK here does not reach
    // the board's. A read-only descriptor was excluded above, since opening it by path could make
    // it writable. O_NOCTTY keeps a terminal from becoming the controlling one.
    own_fd_ = ::open(("/proc/self/fd/" + std::to_string(out_fd_)).c_str(),
                     O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  start_ = last_input_ = NowSeconds();
  // With 10 minutes left the limit is start_ + 600; zero or less leaves time_left_ at 0, which
  // means no limit.
  if (caller_.minutes_left > 0) time_left_ = {start_ + caller_.minutes_left * 60LL, kTimeLeftNotice};
}

// Flush can throw CallEnded when the link is gone, and an exception must not leave a destructor.
// It comes before the close because WriteNow writes to own_fd_. The descriptors passed in are not
// closed here.
StreamKit::~StreamKit() {
  try {
    Flush();
  } catch (...) {
    // Nobody is left to tell.
  }
  if (own_fd_ >= 0) ::close(own_fd_);
}

// Turns the clock's date and time into a plain count of seconds, so that limits can be added and
// compared across midnight: 2 January 1970, 00:01:05 gives 86400 + 65 = 86465.
long long StreamKit::NowSeconds() {
  using namespace std::chrono;
  const DateTime t = clock_.Now();
  const sys_days d = year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)};
  return d.time_since_epoch().count() * 86400LL + t.hour * 3600 + t.minute * 60 + t.second;
}

void StreamKit::KitStart() {
  // A board's standard-I/O mode runs the door on a pseudo-terminal in line
  // mode with echo on: keys would come only after Enter, and show twice.
  if (link_ == Link::kConsole || (link_ == Link::kStdio && ::isatty(in_fd_) == 1)) console_.emplace(in_fd_);
  ansi_ = caller_.ansi;
  if (link_ == Link::kTelnet && offer_telnet_) SkipOnLinkError([&] { PutRaw(telnet_.Offer()); });
  block.OnLine = 1;
  if (link_ == Link::kConsole) {
    // A link error leaves the name empty and so asks again; the end of input leaves the loop
    // through CallEnded.
    while (caller_.first_name.empty()) {
      SkipOnLinkError([&] {
        Prompt("Your first and last name: ");
        SplitName(ReadLineText(), caller_.first_name, caller_.last_name);
      });
    }
    caller_.sysop_first_name = caller_.first_name;
    caller_.sysop_last_name = caller_.last_name;
    if (caller_.board_name.empty()) caller_.board_name = "Local console";
  }
  block.CallerFirstName = caller_.first_name;
  block.CallerLastName = caller_.last_name;
  block.SysopFirstName = caller_.sysop_first_name;
  block.SysopLastName = caller_.sysop_last_name;
  block.BoardName = caller_.board_name;
  block.CallerHasAnsi = ansi_ ? 1 : 0;
  block.CallerIsSysop = link_ == Link::kConsole ? 1 : 0;
}

void StreamKit::SetTimeLimits(int idle_minutes, int max_minutes) {
  idle_seconds_ = idle_minutes > 0 ? idle_minutes * 60LL : 0;
  // The limit counts from the start of the call, not from the moment it is set, so a later change
  // grants no fresh time.
  max_time_ = max_minutes > 0 ? Deadline{start_ + max_minutes * 60LL, kMaxTimeNotice} : Deadline{};
}

// With equal times the limit considered first keeps its notice. With 10 minutes left and a maximum
// of 5, max_time_ at start_ + 300 wins over time_left_ at start_ + 600.
StreamKit::Deadline StreamKit::Nearest(bool reading) {
  Deadline nearest;
  auto consider = [&nearest](const Deadline& d) {
    if (d.at != 0 && (nearest.at == 0 || d.at < nearest.at)) nearest = d;
  };
  consider(time_left_);
  consider(max_time_);
  if (reading && idle_seconds_ > 0) consider(Deadline{last_input_ + idle_seconds_, kIdleNotice});
  return nearest;
}

// The order matters: an ended call throws even while held, and a hold puts off both the hang-up
// and the time limits. The idle limit is left to NextByte, so that a key already waiting still
// counts.
void StreamKit::Check(Next next) {
  if (ended_) throw CallEnded{"call already ended"};
  if (held_) return;
  if (link_gone_ || HangUpSeen()) CarrierLost();
  if (next == Next::kOutput && !gathered_.empty()) return;
  const Deadline d = Nearest(false);
  if (d.at != 0 && NowSeconds() >= d.at) EndCall("time limit", d.notice);
}

void StreamKit::CarrierLost() {
  ended_ = true;
  // Drops what was gathered, so that neither a later Flush nor the destructor writes to a caller
  // who is gone.
  gathered_.clear();
  block.OnLine = 0;
  throw CallEnded{"carrier lost"};
}

// Setting ended_ first makes sure the notice goes out once at most. The catch also takes the
// CallEnded of a link lost during the notice, so the game still gets the reason passed in here.
void StreamKit::EndCall(const char* reason, const std::string& notice) {
  if (!ended_) {
    ended_ = true;
    try {
      Put(std::string(block.LineOpen ? "\r\n" : "") + (ansi_ ? "\x1b[0m" : "") + notice + "\r\n");
      Flush();
    } catch (...) {
      // The link went while saying goodbye; the call ends all the same.
    }
  }
  block.OnLine = 0;
  throw CallEnded{reason};
}

// During a hold this returns normally, and callers must cope with that; link_gone_ then makes the
// first Check after the hold end the call.
void StreamKit::LinkGone() {
  link_gone_ = true;
  if (!held_) CarrierLost();
}

void StreamKit::HoldCall(bool hold) {
  if (hold) Flush();  // what came before the hold is waited for as ever
  held_ = hold;
}

// The idle time counts from now rather than from the last key, since the caller is being waited
// for as a reader. For example, 59 seconds into a one-minute call the result is now + 1, not now +
// 180.
long long StreamKit::WriteDeadline() {
  const long long now = NowSeconds();
  long long at = now + kMostWriteWaitSeconds;
  if (idle_seconds_ > 0) at = std::min(at, now + idle_seconds_);
  const Deadline limit = Nearest(false);
  if (limit.at != 0) at = std::min(at, limit.at);
  return at;
}

ssize_t StreamKit::WriteNow(const char* data, std::size_t size) {
  // MSG_NOSIGNAL makes a closed socket return EPIPE, which IsHangUp recognises, instead of raising
  // SIGPIPE.
  if (socket_) return ::send(out_fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return ::write(own_fd_ >= 0 ? own_fd_ : out_fd_, data, size);
}

void StreamKit::PutRaw(std::string_view bytes) {
  gathered_ += bytes;
  if (held_ || gathered_.size() >= kGatherLimit) Flush();
}

void StreamKit::Flush() {
  std::string bytes;
  // Emptied before the write, so bytes lost to a link error or a hang-up are not sent a second
  // time. An empty buffer also makes the next Check for output read the clock.
  bytes.swap(gathered_);
  if (!bytes.empty()) SkipOnLinkError([&] { WriteOut(bytes); });
}

void StreamKit::WriteOut(std::string_view bytes) {
  if (held_ && (link_gone_ || HangUpSeen())) return;  // nobody is listening
  std::size_t done = 0;
  long long deadline = 0;  // set once the caller's side stops taking bytes
  while (done < bytes.size()) {
    const ssize_t n = WriteNow(bytes.data() + done, bytes.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      // Progress clears the deadline, so a slow caller who keeps taking bytes gets a new one at
      // the next stall.
      deadline = 0;
      continue;
    }
    // Saved at once, because HangUpSeen and isatty may overwrite errno.
    const int err = errno;
    if (HangUpSeen() || IsHangUp(err, out_fd_)) return LinkGone();
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      // A held run waits for no caller: other nodes wait for it.
      if (held_) return;
      if (deadline == 0) deadline = WriteDeadline();
      const long long left = deadline - NowSeconds();
      pollfd p{out_fd_, POLLOUT, 0};
      // poll takes milliseconds in an int, so longer waits are cut to INT_MAX. When it reports
      // room or is interrupted, the loop simply tries the write again.
      if (left <= 0 || ::poll(&p, 1, left >= INT_MAX / 1000 ? INT_MAX : static_cast<int>(left * 1000)) == 0) {
        return LinkGone();
      }
      continue;
    }
    LinkError(retry, "write", err);
  }
}

void StreamKit::Put(std::string_view bytes) {
  if (link_ == Link::kTelnet) {
    PutRaw(Telnet::Output(bytes));
  } else {
    PutRaw(bytes);
  }
}

// The leading 0 resets the terminal, so each sequence is complete in itself and Send can leave out
// one equal to the last. Colour 3 picks the fourth digit, 6, and gives ESC[0;36m; a colour out of
// range becomes 7, and an unknown effect adds nothing.
std::string StreamKit::Attributes() const {
  std::string a = "\x1b[0";
  if (block.Bright == 1 || block.BannerLine == 1) a += ";1";
  const int e = block.TextEffect;
  if (e == 1 || e == 4 || e == 5 || e == 7) a += ";" + std::to_string(e);
  // PC text colours (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
  // 6 brown, 7 white) in ANSI's order of red, green and blue.
  static constexpr char kAnsiColour[] = "04261537";
  const int c = block.TextColor >= 0 && block.TextColor <= 7 ? block.TextColor : 7;
  return a + ";3" + kAnsiColour[c] + "m";
}

void StreamKit::Send(bool ends_line) {
  Check(Next::kOutput);
  const std::string& text = block.KitOutput;
  std::string out;
  if (ansi_ && !text.empty()) {
    const std::string a = Attributes();
    if (a != shown_attributes_) out += a;
    shown_attributes_ = a;
  }
  out.reserve(out.size() + text.size() + 2);
  out += text;
  if (ends_line) out += "\r\n";
  // Must follow Attributes and the copy of the text, because TextSent may end the effects that
  // this text is still to be shown with.
  block.TextSent(ends_line);
  SkipOnLinkError([&] { Put(out); });
}

void StreamKit::KitSendLine() { Send(true); }
void StreamKit::KitSendText() { Send(false); }

void StreamKit::KitNewLine() {
  Check(Next::kOutput);
  block.LineEnded();
  SkipOnLinkError([&] { Put("\r\n"); });
}

void StreamKit::KitClearScreen() {
  Check(Next::kOutput);
  // Chosen before LineEnded updates the line state. A plain caller gets one blank line either way:
  // open text needs one line end to close it and a second for the blank.
  const std::string out = ansi_ ? "\x1b[2J\x1b[H" : (block.LineOpen ? "\r\n\r\n" : "\r\n");
  block.LineEnded();
  SkipOnLinkError([&] { Put(out); });
}

// Hands out typed-ahead bytes first, without looking at the clock or the link; that is why the
// read and pause operations call Check themselves before they start.
unsigned char StreamKit::NextByte() {
  for (;;) {
    if (!pending_.empty()) {
      const auto b = static_cast<unsigned char>(pending_.front());
      pending_.erase(0, 1);
      return b;
    }
    Check(Next::kWait);
    Flush();  // the caller sees all there is before he answers
    const Deadline d = Nearest(true);
    int timeout = -1;
    if (d.at != 0) {
      const long long left = d.at - NowSeconds();
      // A limit already past gives a timeout of 0, yet poll still reports waiting input. A key
      // typed before the kit looked is therefore accepted even after the idle time.
      timeout = left <= 0 ? 0 : left >= INT_MAX / 1000 ? INT_MAX : static_cast<int>(left * 1000);
    }
    pollfd p{in_fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout);
    if (ready < 0) {
      // Going round again reaches Check, which notices a hang-up if that was the signal.
      if (errno == EINTR) continue;
      LinkError(retry, "poll", errno);
    }
    if (ready == 0) {
      // The wait was cut to what poll can hold, so the limit itself has not been reached.
      if (timeout == INT_MAX) continue;
      EndCall("time limit", d.notice);
    }
    char buf[512];
    const ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n == 0) CarrierLost();
    if (n < 0) {
      const int err = errno;
      if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK) continue;
      if (IsHangUp(err, in_fd_)) CarrierLost();
      LinkError(retry, "read", err);
    }
    last_input_ = NowSeconds();
    if (link_ == Link::kTelnet) {
      std::string reply;
      pending_ += telnet_.Input(std::string_view(buf, static_cast<std::size_t>(n)), reply);
      // Replies are telnet commands and must bypass Put, which would double their 0xFF bytes.
      if (!reply.empty()) PutRaw(reply);
    } else {
      pending_.append(buf, static_cast<std::size_t>(n));
    }
  }
}

// The caller's next key (never kNone).
KeyDecoder::Key StreamKit::NextKey(char& c) {
  for (;;) {
    // keys_ keeps its state between calls, so an escape sequence or a CR LF pair split over two
    // reads still counts as one key.
    const KeyDecoder::Key key = keys_.Next(NextByte(), c);
    if (key != KeyDecoder::Key::kNone) return key;
  }
}

std::string StreamKit::ReadLineText() {
  std::string line;
  for (;;) {
    char c = 0;
    switch (NextKey(c)) {
      case KeyDecoder::Key::kNone:
        break;
      case KeyDecoder::Key::kEnter:
        block.LineEnded();
        Put("\r\n");
        return line;
      case KeyDecoder::Key::kErase:
        // On an empty line nothing is erased, so the caller cannot rub out the prompt before it.
        if (!line.empty()) {
          line.pop_back();
          Put("\b \b");
        }
        break;
      case KeyDecoder::Key::kChar:
        // Characters past the limit are neither kept nor echoed: of 100 typed, the first 80 form
        // the line, and Enter still ends it.
        if (line.size() < kLineLimit) {
          line += c;
          block.LineOpen = true;
          Put(std::string(1, c));
        }
        break;
    }
  }
}

char StreamKit::ReadKeyChar() {
  for (;;) {
    char c = 0;
    switch (NextKey(c)) {
      case KeyDecoder::Key::kEnter:
        return '\r';
      case KeyDecoder::Key::kNone:
      case KeyDecoder::Key::kErase:
        break;
      case KeyDecoder::Key::kChar:
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
  }
}

void StreamKit::KitReadLine() {
  Check(Next::kWait);
  block.KitInput.clear();
  SkipOnLinkError([&] { block.KitInput = ReadLineText(); });
}

void StreamKit::KitReadKey() {
  Check(Next::kWait);
  // The answer if a link error cuts the read short: the game then sees Enter.
  block.KitInput = "\r";
  SkipOnLinkError([&] { block.KitInput = std::string(1, ReadKeyChar()); });
}

void StreamKit::Prompt(const std::string& text) {
  // Read before PromptShown, so the break depends on the line as the game left it. Unprompt relies
  // on the prompt starting in the first column.
  const bool break_line = block.LineOpen;
  block.PromptShown();
  Put(std::string(break_line ? "\r\n" : "") + text);
  block.LineOpen = true;
}

void StreamKit::Unprompt(const std::string& text) {
  Put("\r" + std::string(text.size(), ' ') + "\r");
  block.LineOpen = false;
}

void StreamKit::KitPause() {
  Check(Next::kWait);
  SkipOnLinkError([&] {
    Prompt(kPausePrompt);
    ReadKeyChar();
    Unprompt(kPausePrompt);
  });
}

void StreamKit::KitPagePause() {
  Check(Next::kWait);
  // A link error counts as Enter, the next page. KitPause, by contrast, leaves KitInput untouched.
  block.KitInput = "\r";
  SkipOnLinkError([&] {
    Prompt(kPagePrompt);
    block.KitInput = std::string(1, ReadKeyChar());
    Unprompt(kPagePrompt);
  });
}

void StreamKit::KitShowFile(const std::string& file_name) {
  Check(Next::kOutput);
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    const int err = errno;
    throw RunTimeError(ErrorNumberFromErrno(err), file_name + ": " + std::strerror(err));
  }
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  // The file may hold colour codes of its own, so the next text must state its attributes again.
  shown_attributes_.clear();
  block.FileSent(text);
  SkipOnLinkError([&] { Put(text); });
}

void StreamKit::KitWait() {
  Check(Next::kWait);
  Flush();
  clock_.Sleep(block.WaitSeconds);
}

void StreamKit::KitLeave() {
  // Check is not used here, so an expired time limit does not replace the goodbye. Leaving a
  // second time ends in CarrierLost and sends nothing.
  if (ended_ || link_gone_ || HangUpSeen()) CarrierLost();
  EndCall("left", "Returning to " + (block.BoardName.empty() ? std::string("the board") : block.BoardName) + "...");
}

void StreamKit::ShowLocal(const std::string& text) { ShowLocalText(text + (link_ == Link::kConsole ? "\r\n" : "\n")); }

void StreamKit::ShowLocalText(const std::string& text) {
  if (link_ == Link::kConsole) {
    gathered_ += text;  // on the caller's screen, after what he was sent
    return;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to tell
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace dh
