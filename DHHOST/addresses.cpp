#include "DHHOST/addresses.h"

#include <algorithm>

#include "DHHOST/limits.h"

namespace dh::host {

AddressBook::Ticket::~Ticket() {
  if (book_ == nullptr) return;
  std::lock_guard lock(book_->mutex_);
  if (--book_->connections_[address_] == 0) book_->connections_.erase(address_);
  if (!playing_) --book_->logging_in_;
}

void AddressBook::Ticket::Playing() {
  if (playing_) return;
  std::lock_guard lock(book_->mutex_);
  playing_ = true;
  --book_->logging_in_;
}

std::optional<AddressBook::Ticket> AddressBook::Admit(const std::string& address) {
  std::lock_guard lock(mutex_);
  int& count = connections_[address];
  if (count >= kCallersPerAddress || logging_in_ >= kLogInsAtOnce) {
    if (count == 0) connections_.erase(address);
    return std::nullopt;
  }
  ++count;
  ++logging_in_;
  return Ticket(this, address);
}

AddressBook::Clock::duration AddressBook::DelayFor(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = failures_.find(address);
  if (found == failures_.end() || now - found->second.last >= kFailuresRemembered) return {};
  Clock::duration delay = delays_.first;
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
