#pragma once
// The host's password checks: a pool of check threads, one a core as far as
// the --hash-memory budget goes, each running one check at a time on a
// region of kHashMemoryPerCheck.
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>  // before asio.h (see there)
#include <vector>

#include "DHHOST/accounts.h"
#include "DHHOST/asio.h"

namespace dh::host {

// The check threads' regions, as many as threads. A check takes a free one
// (one that holds its memory first) and gives it back when it is over. The
// memory is kept while checks wait in line, and given back to the system
// once the line is empty: an idle host holds none of it, and a busy one at
// most a region a thread.
class CheckRegions {
 public:
  explicit CheckRegions(int count) : regions_(static_cast<std::size_t>(count)) {}

  // A check joins the line.
  void Queue();
  // A check leaves the line to run on the region returned.
  CheckRegion& Take();
  // The check on that region is over.
  void Give(CheckRegion& region);
  // The regions in use by a check or holding their memory for the next.
  int Held() const;

 private:
  struct Region {
    CheckRegion memory;
    bool busy = false;
  };
  mutable std::mutex mutex_;
  int waiting_ = 0;
  std::vector<Region> regions_;
};

class PasswordChecks {
 public:
  explicit PasswordChecks(int threads) : pool_(static_cast<std::size_t>(threads)), regions_(threads) {}

  // PasswordMatches on a check thread (the arguments are read there: the
  // caller awaits the result at once).
  Task<bool> Matches(const Account& account, const std::string& password);
  // HashPassword on a check thread, whose region is given back first
  // (libsodium maps its own).
  Task<std::string> Hash(const std::string& password);
  // Waits for the checks under way.
  void Join() { pool_.join(); }
  int RegionsHeld() const { return regions_.Held(); }

 private:
  template <class F>
  Task<std::invoke_result_t<F, CheckRegion&>> Run(F f);

  asio::thread_pool pool_;
  CheckRegions regions_;
};

}  // namespace dh::host
