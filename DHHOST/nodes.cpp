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
  if (pool_ == nullptr) return;
  node() = Node{};
  ::close(lock_);
}

NodePool::NodePool(std::string game_dir, int nodes)
    : game_dir_(std::move(game_dir)), nodes_(static_cast<std::size_t>(nodes)) {}

std::string NodePool::Folder(int number) const {
  return (fs::path(game_dir_) / ("node-" + std::to_string(number))).string();
}

int NodePool::Lock(int number) const {
  const fs::path folder = Folder(number);
  std::error_code ec;
  if (fs::create_directory(folder, ec)) fs::permissions(folder, fs::perms::owner_all, ec);
  const int fd = ::open((folder / kNodeLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<NodePool::Lease> NodePool::Take(const std::string& name, Refusal& why) {
  std::optional<Lease> lease;
  bool playing = false;
  for (int number = 1; number <= static_cast<int>(nodes_.size()) && !playing; ++number) {
    const Node& n = nodes_[static_cast<std::size_t>(number - 1)];
    if (n.leased) {
      playing = n.name == name;
      continue;
    }
    const int lock = Lock(number);
    if (lock < 0) {
      // Another host's game: its drop file names the player (line 6).
      std::ifstream drop(fs::path(Folder(number)) / "DOOR32.SYS");
      std::string line;
      for (int i = 0; i < 6 && std::getline(drop, line); ++i) {
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      playing = line == name;
    } else if (lease) {
      ::close(lock);
    } else {
      lease.emplace(this, number, lock);
    }
  }
  if (playing || !lease) {
    why = playing ? Refusal::kPlaying : Refusal::kAllBusy;
    return std::nullopt;
  }
  Node& n = lease->node();
  n.leased = true;
  n.name = name;
  return lease;
}

bool NodePool::AnyFree() const {
  for (int number = 1; number <= static_cast<int>(nodes_.size()); ++number) {
    if (nodes_[static_cast<std::size_t>(number - 1)].leased) continue;
    const int lock = Lock(number);
    if (lock >= 0) {
      ::close(lock);
      return true;
    }
  }
  return false;
}

}  // namespace dh::host
