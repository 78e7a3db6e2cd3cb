#include "DHHOST/door.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "store/fault.h"
#include "store/replace_file.h"

extern char** environ;

namespace dh::host {

std::string WriteDropFile(const std::string& game_dir, const DoorCaller& caller) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(game_dir) / ("node-" + std::to_string(caller.node));
  if (fs::create_directory(folder)) fs::permissions(folder, fs::perms::owner_all);
  const std::string path = (folder / "DOOR32.SYS").string();
  // Comm type, handle, baud rate, board, user record, name, alias, security
  // level, minutes left, emulation, node.
  const std::string text = "2\r\n" + std::to_string(kDoorSocket) + "\r\n115200\r\n" + caller.board + "\r\n1\r\n" +
                           caller.name + "\r\n" + caller.name + "\r\n10\r\n" + std::to_string(caller.minutes) + "\r\n" +
                           (caller.ansi ? "1" : "0") + "\r\n" + std::to_string(caller.node) + "\r\n";
  // The last call's file goes first: a rename over it would have the file
  // system write the new one out at once (ext4 does so for a file replaced
  // by a rename), and only the node's holder reads it meanwhile.
  std::error_code ec;
  fs::remove(path, ec);
  try {
    // Made anew for every call: a crash ends the call it was made for.
    Replacing unflushed;
    unflushed.flushed = false;
    ReplaceFile(path, text, 0664, unflushed);
  } catch (const RunTimeError& e) {
    throw std::runtime_error(e.what());
  }
  return path;
}

pid_t StartDoor(const std::string& program, const std::string& game_dir, const std::string& drop_file, int socket,
                int node_lock) {
  std::vector<std::string> args = {program, "--dir", game_dir, drop_file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Handed over blocking, as a board hands its sockets (the host's own
  // asynchronous reads made it non-blocking; the host reads it no more).
  const int flags = ::fcntl(socket, F_GETFL);
  if (flags >= 0) ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
  // posix_spawn rather than fork: it copies none of the host's page tables
  // only for the exec to throw them away.
  posix_spawn_file_actions_t files;
  ::posix_spawn_file_actions_init(&files);
  // Both are copied above the door's own places first, so that neither can
  // stand on the other's place when they are put in theirs.
  const int socket_copy = ::fcntl(socket, F_DUPFD_CLOEXEC, kDoorNodeLock + 1);
  const int lock_copy = ::fcntl(node_lock, F_DUPFD_CLOEXEC, kDoorNodeLock + 1);
  ::posix_spawn_file_actions_adddup2(&files, socket_copy, kDoorSocket);
  ::posix_spawn_file_actions_adddup2(&files, lock_copy, kDoorNodeLock);
  ::posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDWR, 0);
  ::posix_spawn_file_actions_adddup2(&files, 0, 1);
  ::posix_spawn_file_actions_addclosefrom_np(&files, kDoorNodeLock + 1);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t none, pipe;
  ::sigemptyset(&none);
  ::sigemptyset(&pipe);
  ::sigaddset(&pipe, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &pipe);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = socket_copy < 0 || lock_copy < 0
                        ? EBADF
                        : ::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&files);
  if (socket_copy >= 0) ::close(socket_copy);
  if (lock_copy >= 0) ::close(lock_copy);
  return error == 0 ? pid : -1;
}

}  // namespace dh::host
