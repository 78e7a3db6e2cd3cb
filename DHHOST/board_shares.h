#pragma once
// What each board's callers hold of the host: its links in the last
// kBoardLinkWindow, and its callers being served at once (at most its
// entry's share of nodes). Shared by the host's thread and the SSH
// connections' threads.
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "DHHOST/limits.h"

namespace dh::host {

class BoardShares {
 public:
  using Clock = std::chrono::steady_clock;

  // A linked caller's place in his board's share while he is served.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept : shares_(std::exchange(other.shares_, nullptr)), tag_(std::move(other.tag_)) {}
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();

   private:
    friend class BoardShares;
    Ticket(BoardShares* shares, std::string tag) : shares_(shares), tag_(std::move(tag)) {}
    BoardShares* shares_;
    std::string tag_;
  };

  enum class Refusal { kShareFull, kTooFast };

  // A place for one more of the board's callers; none, and why, when it has
  // `share` callers already, or kBoardLinksPerWindow links in the window.
  std::optional<Ticket> Admit(const std::string& tag, int share, Refusal& why, Clock::time_point now = Clock::now());
  // The board's callers being served.
  int Held(const std::string& tag);

 private:
  struct Board {
    int held = 0;
    std::deque<Clock::time_point> links;  // in the window, oldest first
  };
  std::mutex mutex_;
  std::map<std::string, Board> boards_;
};

}  // namespace dh::host
