#pragma once
// Starting the game for a caller as a socket board does: a DOOR32.SYS of
// comm type 2 in the node's folder, and DH500T with the caller's socket.
#include <sys/types.h>

#include <string>

namespace dh::host {

// The descriptor the door finds its caller's socket on, and the one it holds
// its node's lock on (it knows nothing of it: the lock lasts as long as the
// door does, even should the host end first).
inline constexpr int kDoorSocket = 3;
inline constexpr int kDoorNodeLock = 4;

struct DoorCaller {
  std::string name;
  bool ansi = true;
  int minutes = 60;
  int node = 1;
  std::string board = "Drifthaul host";  // where he came from and returns to
};

// Writes node-N/DOOR32.SYS in the game directory (the folder made readable by
// the host's user alone when it is new); returns its path.
std::string WriteDropFile(const std::string& game_dir, const DoorCaller& caller);

// Starts `program --dir GAMEDIR DROPFILE` in its own session, with the socket
// on kDoorSocket, the node's lock on kDoorNodeLock, /dev/null on standard
// input and output, the host's standard error, and no other descriptor of the
// host; the host's environment. Returns the door's process id, or -1 when it
// could not be started.
pid_t StartDoor(const std::string& program, const std::string& game_dir, const std::string& drop_file, int socket,
                int node_lock);

}  // namespace dh::host
