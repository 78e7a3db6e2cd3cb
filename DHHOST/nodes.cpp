/*
 * Lends numbered node folders to calls, and agrees on them with other processes through flock
 * locks. Take and Free claim locks through Hold, which keeps a won descriptor in locks_ until the
 * pool is destroyed. A lease marks its entry in nodes_ as taken and clears it when it ends,
 * without touching the lock.
 */
#include "DHHOST/nodes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace dh::host {
namespace fs = std::filesystem;

NodePool::Lease::~Lease() {
  if (pool_ != nullptr) node() = Node{};
}

NodePool::NodePool(std::string game_dir, int nodes)
    : game_dir_(std::move(game_dir)),
      nodes_(static_cast<std::size_t>(nodes)),
      locks_(static_cast<std::size_t>(nodes), -1) {}

NodePool::~NodePool() {
  for (const int lock : locks_) {
    // An flock belongs to the open file, not to the descriptor, so a door's inherited copy keeps
    // the lock after this close.
    if (lock >= 0) ::close(lock);
  }
}

std::string NodePool::Folder(int number) const {
  return (fs::path(game_dir_) / ("node-" + std::to_string(number))).string();
}

bool NodePool::Hold(int number) {
  int& lock = locks_[static_cast<std::size_t>(number - 1)];
  if (lock >= 0) return true;
  const fs::path folder = Folder(number);
  std::error_code ec;
  if (fs::create_directory(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  const int fd = ::open((folder / kNodeLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lock = fd;
  return true;
}

std::optional<NodePool::Lease> NodePool::Take(const std::string& name, Refusal& why) {
  int first_free = 0;
  bool playing = false;
  // The search goes on past a free node, since a later one may show that the player is in a game
  // already.
  for (int number = 1; number <= static_cast<int>(nodes_.size()) && !playing; ++number) {
    const Node& n = nodes_[static_cast<std::size_t>(number - 1)];
    if (n.leased) {
      playing = n.name == name;
    } else if (Hold(number)) {
      if (first_free == 0) first_free = number;
    } else {
      // Another host's game: its drop file names the player (line 6).
      std::ifstream drop(fs::path(Folder(number)) / "DOOR32.SYS");
      std::string line;
      for (int i = 0; i < 6 && std::getline(drop, line); ++i) {
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      playing = line == name;
    }
  }
  if (playing || first_free == 0) {
    why = playing ? Refusal::kPlaying : Refusal::kAllBusy;
    return std::nullopt;
  }
  Lease lease(this, first_free);
  Node& n = lease.node();
  n.leased = true;
  n.name = name;
  // The move into the optional nulls the local lease's pool_, so its destructor does not clear the
  // node just taken.
  return lease;
}

int NodePool::Free() {
  int free = 0;
  for (int number = 1; number <= static_cast<int>(nodes_.size()); ++number) {
    // The leased test comes first because Hold is true for a leased node too.
    if (!nodes_[static_cast<std::size_t>(number - 1)].leased && Hold(number)) ++free;
  }
  return free;
}

}  // namespace dh::host
