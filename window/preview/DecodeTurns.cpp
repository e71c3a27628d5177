#include "window/preview/DecodeTurns.h"

namespace window {

std::uint64_t DecodeTurns::request() {
  discard();
  waiting_ = true;
  return latest_;
}

void DecodeTurns::discard() {
  // A new ticket: whatever comes back for an older one is dropped.
  ++latest_;
  waiting_ = false;
  if (running_) running_->stop->store(true);
}

std::optional<DecodeJob> DecodeTurns::next() {
  if (running_ || !waiting_) return std::nullopt;
  waiting_ = false;
  running_ = DecodeJob{latest_, std::make_shared<std::atomic<bool>>(false)};
  return running_;
}

bool DecodeTurns::finished(std::uint64_t ticket) {
  const bool ran = running_ && running_->ticket == ticket;
  if (ran) running_.reset();
  return ran && ticket == latest_;
}

}  // namespace window
