#include "DHHOST/door.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace dh::host {

std::string WriteDropFile(const std::string& game_dir, const DoorCaller& caller) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(game_dir) / ("node-" + std::to_string(caller.node));
  if (fs::create_directory(folder)) fs::permissions(folder, fs::perms::owner_all);
  const std::string path = (folder / "DOOR32.SYS").string();
  // Comm type, handle, baud rate, board, user record, name, alias, security
  // level, minutes left, emulation, node.
  const std::string text = "2\r\n" + std::to_string(kDoorSocket) + "\r\n115200\r\nDrifthaul host\r\n1\r\n" +
                           caller.name + "\r\n" + caller.name + "\r\n10\r\n" + std::to_string(caller.minutes) + "\r\n" +
                           (caller.ansi ? "1" : "0") + "\r\n" + std::to_string(caller.node) + "\r\n";
  // Written over the last call's file, then cut to its length: ext4 starts
  // writing out a file emptied by O_TRUNC when it is closed (auto_da_alloc),
  // which made a few tenths of a millisecond of every call's start.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) throw std::runtime_error(path + ": cannot be written");
  return path;
}

pid_t StartDoor(const std::string& program, const std::string& game_dir, const std::string& drop_file, int socket) {
  std::vector<std::string> args = {program, "--dir", game_dir, drop_file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe after a fork of a threaded process.
  ::setsid();
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  if (socket == kDoorSocket) {
    ::fcntl(kDoorSocket, F_SETFD, 0);
  } else if (::dup2(socket, kDoorSocket) != kDoorSocket) {
    ::_exit(126);
  }
  // Handed over blocking, as a board hands its sockets (the host's own
  // asynchronous reads made it non-blocking).
  const int flags = ::fcntl(kDoorSocket, F_GETFL);
  if (flags >= 0) ::fcntl(kDoorSocket, F_SETFL, flags & ~O_NONBLOCK);
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0 || ::dup2(null, 0) != 0 || ::dup2(null, 1) != 1) ::_exit(126);
  ::close_range(kDoorSocket + 1, ~0U, 0);
  ::execve(argv[0], argv.data(), environ);
  ::_exit(127);
}

}  // namespace dh::host
