/*
 * Passes a position on to the bar only when the change would show, and keeps the latest one for
 * Flush to send.
 */
#include "win32/Progress.h"

#include <commctrl.h>

namespace {

constexpr ULONGLONG kFrameMs = 25;

}  // namespace

void Progress::SetMaximum(int maximum) {
  maximum_ = maximum;
  Resized();
  SendMessageW(bar_, PBM_SETRANGE32, 0, maximum);
  sent_ = -1;
}

void Progress::Resized() {
  RECT bar{};
  GetClientRect(bar_, &bar);
  width_ = bar.right;
}

void Progress::SetPosition(int position) {
  position_ = position;
  const auto pixel = [&](int p) {
    // With maximum_ 1000 and width_ 200, positions 0 to 4 share pixel 0 and 5 starts pixel 1; the
    // product is widened so it cannot overflow.
    return maximum_ > 0 ? static_cast<long long>(p) * width_ / maximum_ : 0;
  };
  const ULONGLONG now = GetTickCount64();
  if (position >= maximum_ - 1 || sent_ < 0 ||
      (pixel(position) != pixel(sent_) && now - sentAt_ >= kFrameMs)) {
    sentAt_ = now;
    Flush();
  }
}

void Progress::Flush() {
  if (sent_ == position_) return;
  sent_ = position_;
  SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}
