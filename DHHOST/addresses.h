#pragma once
// What the host counts per caller's address (callers' and page connections
// at once, and failed log-ins, which make the address's next password check
// wait longer each time), and the callers silent and logging in from
// everywhere. Shared by the host's thread and the SSH connections' threads.
#include <chrono>
#include <functional>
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

  // A connection's place while it lives. A caller's counts against his
  // address's callers, and first against the silent connections; once he has
  // said something, against the log-ins at once instead, until he plays. A
  // page connection counts against its address's page connections only.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept
        : book_(std::exchange(other.book_, nullptr)), address_(std::move(other.address_)), stage_(other.stage_) {}
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket();
    // The caller has said something: true when he has a place among the
    // log-ins at once (he keeps his silent place while there is none).
    bool Heard();
    void Playing();
    const std::string& address() const { return address_; }

   private:
    friend class AddressBook;
    enum class Stage { kSilent, kLoggingIn, kPlaying, kPage };
    Ticket(AddressBook* book, std::string address, Stage stage)
        : book_(book), address_(std::move(address)), stage_(stage) {}

    AddressBook* book_;
    std::string address_;
    Stage stage_;
  };

  explicit AddressBook(int log_ins_at_once, FailureDelays delays = {})
      : delays_(delays), log_ins_at_once_(log_ins_at_once) {}
  AddressBook(const AddressBook&) = delete;
  AddressBook& operator=(const AddressBook&) = delete;

  // A caller's ticket; none when his address has kCallersPerAddress
  // connections already, or kSilentAtOnce connections are silent.
  std::optional<Ticket> Admit(const std::string& address);
  // A page connection's ticket; none past kPageConnectionsPerAddress.
  std::optional<Ticket> AdmitPage(const std::string& address);
  int log_ins_at_once() const { return log_ins_at_once_; }
  // Called, on whichever thread frees it, when a place among the log-ins
  // becomes free.
  void OnLogInPlaceFreed(std::function<void()> freed) { freed_ = std::move(freed); }

  // How long the address's next password check waits.
  Clock::duration DelayFor(const std::string& address, Clock::time_point now = Clock::now());
  void Failed(const std::string& address, Clock::time_point now = Clock::now());

 private:
  struct Failures {
    int count = 0;
    Clock::time_point last;
  };

  const FailureDelays delays_;
  std::optional<Ticket> Take(std::map<std::string, int>& per_address, int most, const std::string& address,
                             Ticket::Stage stage);
  // Leaves the stage; true when a place among the log-ins became free.
  bool Leave(Ticket::Stage stage);

  const int log_ins_at_once_;
  std::function<void()> freed_;
  std::mutex mutex_;
  std::map<std::string, int> callers_, pages_;
  int silent_ = 0, logging_in_ = 0;
  std::map<std::string, Failures> failures_;
};

}  // namespace dh::host
