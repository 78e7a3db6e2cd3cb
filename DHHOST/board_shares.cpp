/*
 * Counts each board's served callers and recent links under one mutex: Admit adds to both, and the
 * ticket's end takes back only the served place, so a link counts until its window has passed.
 */
#include "DHHOST/board_shares.h"

namespace dh::host {

BoardShares::Ticket::~Ticket() {
  if (shares_ == nullptr) return;
  const std::lock_guard lock(shares_->mutex_);
  --shares_->boards_[tag_].held;
}

std::optional<BoardShares::Ticket> BoardShares::Admit(const std::string& tag, int share, Refusal& why,
                                                      Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  Board& b = boards_[tag];
  while (!b.links.empty() && now - b.links.front() >= kBoardLinkWindow) b.links.pop_front();
  if (b.held >= share) {
    why = Refusal::kShareFull;
    return std::nullopt;
  }
  if (static_cast<int>(b.links.size()) >= kBoardLinksPerWindow) {
    why = Refusal::kTooFast;
    return std::nullopt;
  }
  ++b.held;
  // Refused tries are not entered, so they never lengthen the wait.
  b.links.push_back(now);
  return Ticket(this, tag);
}

int BoardShares::Held(const std::string& tag) {
  const std::lock_guard lock(mutex_);
  return boards_[tag].held;
}

}  // namespace dh::host
