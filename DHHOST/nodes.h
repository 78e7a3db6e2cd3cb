#pragma once
// The host's nodes, node-1 to node-N in the game directory. A node is held
// for a call by a lock of its node-N/NODE.LCK, which the door inherits: the
// node stays busy for as long as its game runs, whichever host started it
// and whether or not that host still runs. The node's DOOR32.SYS names the
// player on it.
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dh::host {

inline constexpr const char* kNodeLockName = "NODE.LCK";

class NodePool {
 public:
  // What the host knows of a node leased to one of its calls.
  struct Node {
    bool leased = false;
    std::string name;  // the player
    pid_t pid = -1;    // the door, while it runs
    bool ended = false;
    int status = 0;  // the door's wait status once it has ended
    int socket = -1;  // the caller's socket, which the door holds
  };

  // A node held for a call; the node is free again when the lease ends (and
  // the door, which holds the lock too, has ended).
  class Lease {
   public:
    Lease(NodePool* pool, int number, int lock) : pool_(pool), number_(number), lock_(lock) {}
    Lease(Lease&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)), number_(other.number_), lock_(std::exchange(other.lock_, -1)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    int number() const { return number_; }  // from 1
    int lock() const { return lock_; }      // the descriptor that holds the node's lock
    Node& node() const { return pool_->nodes_[static_cast<std::size_t>(number_ - 1)]; }

   private:
    NodePool* pool_;
    int number_;
    int lock_;
  };

  enum class Refusal { kPlaying, kAllBusy };

  NodePool(std::string game_dir, int nodes);

  // The first free node for the player; none, and why, when he is on a node
  // already (this host's or another's) or no node is free.
  std::optional<Lease> Take(const std::string& name, Refusal& why);
  // True when a node is neither leased here nor held by a game of another
  // host (the search ends at the first).
  bool AnyFree() const;
  std::vector<Node>& nodes() { return nodes_; }

 private:
  std::string Folder(int number) const;
  // The node's lock, or -1 when a game holds it.
  int Lock(int number) const;

  std::string game_dir_;
  std::vector<Node> nodes_;
};

}  // namespace dh::host
