/*
 * Switches a terminal to raw input and restores it from the destructor or a crash handler, both of
 * which rely on the file-scope settings, with saved_fd at -1 while there is nothing to restore.
 */
#include "door/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace dh {
namespace {

// The settings to restore; read by the crash handler, so kept at file scope.
int saved_fd = -1;
struct termios saved {};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void RestoreAndRaise(int sig) {
  if (saved_fd >= 0) ::tcsetattr(saved_fd, TCSAFLUSH, &saved);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

RawConsole::RawConsole(int fd) {
  // A second object must not overwrite the saved settings with raw ones.
  if (saved_fd >= 0 || ::tcgetattr(fd, &saved) != 0) return;
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  // A read waits for one byte, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSAFLUSH, &raw) != 0) return;
  saved_fd = fd;
  for (int sig : kCrashSignals) ::signal(sig, RestoreAndRaise);
}

RawConsole::~RawConsole() {
  if (saved_fd < 0) return;
  ::tcsetattr(saved_fd, TCSAFLUSH, &saved);
  for (int sig : kCrashSignals) ::signal(sig, SIG_DFL);
  saved_fd = -1;
}

}  // namespace dh
