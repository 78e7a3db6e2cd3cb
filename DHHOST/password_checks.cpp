/*
 * Runs password work on a thread pool and reuses the large memory regions between checks. Run
 * counts a check as waiting, then a pool thread takes a region, does the work and gives the region
 * back. The count of waiting checks, shared under the mutex, decides whether idle memory is kept
 * or freed.
 */
#include "DHHOST/password_checks.h"

#include <stdexcept>

namespace dh::host {

void CheckRegions::Queue() {
  const std::lock_guard lock(mutex_);
  ++waiting_;
}

CheckRegion& CheckRegions::Take() {
  const std::lock_guard lock(mutex_);
  --waiting_;
  Region* taken = nullptr;
  for (Region& r : regions_) {
    if (!r.busy && (taken == nullptr || (r.memory && !taken->memory))) taken = &r;
  }
  // As many regions as threads: a thread that starts a check finds one.
  if (taken == nullptr) throw std::logic_error("a password check found no free region");
  taken->busy = true;
  return taken->memory;
}

void CheckRegions::Give(CheckRegion& region) {
  // Declared before the lock so that it is destroyed after it: the mutex is free again before the
  // memory is released.
  std::vector<CheckRegion> freed;  // given back to the system after the lock
  const std::lock_guard lock(mutex_);
  for (Region& r : regions_) {
    if (&r.memory == &region) r.busy = false;
    if (waiting_ == 0 && !r.busy && r.memory) freed.push_back(std::move(r.memory));
  }
}

int CheckRegions::Held() const {
  const std::lock_guard lock(mutex_);
  int held = 0;
  for (const Region& r : regions_) held += r.busy || r.memory;
  return held;
}

template <class F>
Task<std::invoke_result_t<F, CheckRegion&>> PasswordChecks::Run(F f) {
  // Counted before the work is posted, so a check that ends meanwhile sees one waiting and keeps
  // its memory for it.
  regions_.Queue();
  co_return co_await OffThread(pool_, [&] {
    // The destructor gives the region back even when f throws.
    struct Taken {
      CheckRegions& regions;
      CheckRegion& region;
      ~Taken() { regions.Give(region); }
    } taken{regions_, regions_.Take()};
    return f(taken.region);
  });
}

Task<bool> PasswordChecks::Matches(const Account& account, const std::string& password) {
  co_return co_await Run([&](CheckRegion& region) { return PasswordMatches(account, password, region); });
}

Task<std::string> PasswordChecks::Hash(const std::string& password) {
  co_return co_await Run([&](CheckRegion& region) {
    region.reset();
    return HashPassword(password);
  });
}

}  // namespace dh::host
