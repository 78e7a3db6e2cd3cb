#pragma once
// What the host counts per caller's address: connections at once, and failed
// log-ins, which make the address's next password check wait longer each
// time. Shared by the host's thread and the SSH connections' threads.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "DHHOST/limits.h"

namespace dh::host {

// The wait before an address's next password check: the first delay after
// its first failure, doubled at each further one up to the longest.
struct FailureDelays {
  std::chrono::steady_clock::duration first = kFirstFailureDelay, longest = kLongestFailureDelay;
};

class AddressBook {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AddressBook(FailureDelays delays = {}) : delays_(delays) {}

  // A connection's place: it counts against its address while it lives, and
  // against the log-ins at once until Playing.
  class Ticket {
   public:
    Ticket(AddressBook* book, std::string address) : book_(book), address_(std::move(address)) {}
    Ticket(Ticket&& other) noexcept
        : book_(std::exchange(other.book_, nullptr)), address_(std::move(other.address_)), playing_(other.playing_) {}
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();
    void Playing();
    const std::string& address() const { return address_; }

   private:
    AddressBook* book_;
    std::string address_;
    bool playing_ = false;
  };

  // No ticket when the address has kCallersPerAddress connections already, or
  // kLogInsAtOnce connections are logging in.
  std::optional<Ticket> Admit(const std::string& address);

  // How long the address's next password check waits.
  Clock::duration DelayFor(const std::string& address, Clock::time_point now = Clock::now());
  void Failed(const std::string& address, Clock::time_point now = Clock::now());

 private:
  struct Failures {
    int count = 0;
    Clock::time_point last;
  };

  const FailureDelays delays_;
  std::mutex mutex_;
  std::map<std::string, int> connections_;
  int logging_in_ = 0;
  std::map<std::string, Failures> failures_;
};

}  // namespace dh::host
