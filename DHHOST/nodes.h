#pragma once
// The host's nodes, node-1 to node-N in the game directory. A node is held
// by a lock of its node-N/NODE.LCK: by the pool while it is free (from the
// first time the pool finds it free), and for a call by the door too, which
// inherits it: the node stays busy for as long as its game runs, whichever
// host started it and whether or not that host still runs. The node's
// DOOR32.SYS names the player on it.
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
    Lease(NodePool* pool, int number) : pool_(pool), number_(number) {}
    Lease(Lease&& other) noexcept : pool_(std::exchange(other.pool_, nullptr)), number_(other.number_) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    int number() const { return number_; }  // from 1
    // The descriptor that holds the node's lock, the pool's.
    int lock() const { return pool_->locks_[static_cast<std::size_t>(number_ - 1)]; }
    Node& node() const { return pool_->nodes_[static_cast<std::size_t>(number_ - 1)]; }

   private:
    NodePool* pool_;
    int number_;
  };

  enum class Refusal { kPlaying, kAllBusy };

  NodePool(std::string game_dir, int nodes);
  ~NodePool();
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // The first free node for the player; none, and why, when he is on a node
  // already (this host's or another's) or no node is free.
  std::optional<Lease> Take(const std::string& name, Refusal& why);
  // Nodes neither leased here nor held by a game of another host.
  int Free();
  std::vector<Node>& nodes() { return nodes_; }

 private:
  std::string Folder(int number) const;
  // True when the pool holds the node's lock, taken now if need be (false
  // while a game of another host holds it).
  bool Hold(int number);

  std::string game_dir_;
  std::vector<Node> nodes_;
  std::vector<int> locks_;  // by node: the lock the pool holds, or -1
};

}  // namespace dh::host
