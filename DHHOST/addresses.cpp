/*
 * Hands out move-only tickets that count connections in a shared book and give their places back
 * when destroyed. A caller's ticket starts silent, may pass to the log-ins through Heard and ends
 * in Playing; a page's ticket keeps its stage. The counts and the failures change under one mutex,
 * and the freed callback runs after its release.
 */
#include "DHHOST/addresses.h"

#include <algorithm>

#include "DHHOST/limits.h"

namespace dh::host {

AddressBook::Ticket::~Ticket() {
  // A moved-from ticket has a null book, so it gives nothing back.
  if (book_ == nullptr) return;
  bool freed = false;
  {
    std::lock_guard lock(book_->mutex_);
    auto& per_address = stage_ == Stage::kPage ? book_->pages_ : book_->callers_;
    if (--per_address[address_] == 0) per_address.erase(address_);
    freed = book_->Leave(stage_);
  }
  // The mutex is released by now, so the callback may call Heard on another ticket without
  // deadlock.
  if (freed && book_->freed_) book_->freed_();
}

bool AddressBook::Ticket::Heard() {
  if (stage_ != Stage::kSilent) return stage_ != Stage::kPage;
  std::lock_guard lock(book_->mutex_);
  // Refusal changes nothing, so the caller can ask again later.
  if (book_->logging_in_ >= book_->log_ins_at_once_) return false;
  --book_->silent_;
  ++book_->logging_in_;
  stage_ = Stage::kLoggingIn;
  return true;
}

void AddressBook::Ticket::Playing() {
  if (stage_ == Stage::kPlaying || stage_ == Stage::kPage) return;
  bool freed = false;
  {
    std::lock_guard lock(book_->mutex_);
    // Leave needs the old stage, so stage_ is overwritten after it.
    freed = book_->Leave(stage_);
    stage_ = Stage::kPlaying;
  }
  if (freed && book_->freed_) book_->freed_();
}

// Expects mutex_ to be held already.
bool AddressBook::Leave(Ticket::Stage stage) {
  if (stage == Ticket::Stage::kSilent) --silent_;
  if (stage != Ticket::Stage::kLoggingIn) return false;
  --logging_in_;
  return true;
}

std::optional<AddressBook::Ticket> AddressBook::Take(std::map<std::string, int>& per_address, int most,
                                                     const std::string& address, Ticket::Stage stage) {
  std::lock_guard lock(mutex_);
  const auto held = per_address.find(address);
  if ((held != per_address.end() && held->second >= most) ||
      (stage == Ticket::Stage::kSilent && silent_ >= kSilentAtOnce)) {
    return std::nullopt;
  }
  ++per_address[address];
  if (stage == Ticket::Stage::kSilent) ++silent_;
  return Ticket(this, address, stage);
}

std::optional<AddressBook::Ticket> AddressBook::Admit(const std::string& address) {
  return Take(callers_, kCallersPerAddress, address, Ticket::Stage::kSilent);
}

std::optional<AddressBook::Ticket> AddressBook::AdmitPage(const std::string& address) {
  return Take(pages_, kPageConnectionsPerAddress, address, Ticket::Stage::kPage);
}

AddressBook::Clock::duration AddressBook::DelayFor(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = failures_.find(address);
  if (found == failures_.end() || now - found->second.last >= kFailuresRemembered) return {};
  Clock::duration delay = delays_.first;
  // From 1s with a longest of 30s, six failures give 32s, cut to 30s below. Stopping there also
  // keeps a large count from overflowing.
  for (int n = 1; n < found->second.count && delay < delays_.longest; ++n) delay *= 2;
  return std::min(delay, delays_.longest);
}

void AddressBook::Failed(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::erase_if(failures_, [&](const auto& entry) { return now - entry.second.last >= kFailuresRemembered; });
  Failures& f = failures_[address];
  ++f.count;
  f.last = now;
}

}  // namespace dh::host
