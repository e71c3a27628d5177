#include "window/preview/PreviewPane.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "window/preview/PreviewForm.h"

namespace window {

namespace {

// Further than any content goes: Ctrl+End's place before it is held.
constexpr long long kFar = LLONG_MAX / 4;
constexpr int kZoomSteps = static_cast<int>(std::size(kZoomEighths));

}  // namespace

Shown ShownAs(const Preview& preview, bool decoded) {
  if (preview.kind.kind == ContentKind::kImage && decoded) return Shown::kImage;
  if (preview.kind.kind == ContentKind::kText) return Shown::kText;
  return Shown::kHex;
}

long long OpeningWidth(Shown shown, int dpi, long long rowWidth, long long chrome) {
  const auto scaled = [dpi](long long length) { return (length * dpi + 48) / 96; };
  const long long opening = scaled(previewform::kWidth);
  if (shown != Shown::kHex) return opening;
  return std::max(opening, rowWidth + 2 * scaled(previewform::kTextMargin) + std::max(0LL, chrome));
}

PreviewPane::PreviewPane(PaneView& view, Shown shown, long long width, long long height)
    : view_(view), shown_(shown), width_(width), height_(height) {}

PreviewPane PreviewPane::Picture(PaneView& view, int width, int height, ZoomState zoom) {
  PreviewPane pane(view, Shown::kImage, std::max(1, width), std::max(1, height));
  pane.zoom_ = std::clamp<int>(zoom.step, 0, static_cast<int>(std::size(kZoomEighths)) - 1);
  return pane;
}

PreviewPane PreviewPane::Rows(PaneView& view, Shown shown, std::size_t rows) {
  PreviewPane pane(view, shown == Shown::kImage ? Shown::kHex : shown, 0, static_cast<long long>(rows));
  pane.rows_ = rows;
  return pane;
}

int PreviewPane::scaled(int length) const { return (length * dpi_ + 48) / 96; }

int PreviewPane::margin() const {
  return shown_ == Shown::kImage ? 0 : scaled(previewform::kTextMargin);
}

long long PreviewPane::contentWidth() const {
  if (shown_ == Shown::kImage) return std::max(1LL, width_ * zoomEighths() / 8);
  return widestDrawn_ + 2 * margin();
}

long long PreviewPane::contentHeight() const {
  if (shown_ == Shown::kImage) return std::max(1LL, height_ * zoomEighths() / 8);
  return height_;
}

long long PreviewPane::pageWidth() const { return pageX_; }

long long PreviewPane::pageHeight() const {
  return shown_ == Shown::kImage ? pageY_ : std::max(1LL, pageY_ / cellY_);
}

long long PreviewPane::lineWidth() const {
  return shown_ == Shown::kImage ? scaled(previewform::kImageStep) : cellX_;
}

long long PreviewPane::lineHeight() const {
  return shown_ == Shown::kImage ? scaled(previewform::kImageStep) : 1;
}

void PreviewPane::setDpi(int dpi) {
  dpi_ = dpi > 0 ? dpi : 96;
  moveTo(x_, y_);
  view_.showPlace();
}

void PreviewPane::setPage(long long width, long long height) {
  pageX_ = std::max(1LL, width);
  pageY_ = std::max(1LL, height);
  moveTo(x_, y_);
  view_.showPlace();
}

void PreviewPane::setCell(int width, int height) {
  // Another font: the rows are measured afresh as they are drawn in it.
  if (std::max(1, width) != cellX_ || std::max(1, height) != cellY_) widestDrawn_ = widestOnScreen_ = 0;
  cellX_ = std::max(1, width);
  cellY_ = std::max(1, height);
  moveTo(x_, y_);
  view_.showPlace();
}

void PreviewPane::rowsDrawn(long long widest) {
  if (shown_ == Shown::kImage) return;
  widestOnScreen_ = std::max(0LL, widest);
  if (widestOnScreen_ <= widestDrawn_) return;
  widestDrawn_ = widestOnScreen_;
  moveTo(x_, y_);
  view_.showPlace();
}

void PreviewPane::moveTo(long long x, long long y) {
  x_ = std::clamp(x, 0LL, std::max(0LL, contentWidth() - pageWidth()));
  y_ = std::clamp(y, 0LL, std::max(0LL, contentHeight() - pageHeight()));
}

void PreviewPane::scrollTo(long long x, long long y) {
  const long long oldX = x_, oldY = y_;
  moveTo(x, y);
  if (x_ != oldX || y_ != oldY) view_.showPlace();
}

void PreviewPane::scrollLines(bool vertical, long long lines) {
  if (vertical)
    scrollTo(x_, y_ + lines * lineHeight());
  else
    scrollTo(x_ + lines * lineWidth(), y_);
}

void PreviewPane::scrollPages(bool vertical, long long pages) {
  if (vertical)
    scrollTo(x_, y_ + pages * pageHeight());
  else
    scrollTo(x_ + pages * pageWidth(), y_);
}

bool PreviewPane::key(keys::Key key, keys::Modifiers modifiers) {
  return run(keys::CommandFor(keys::Place::kPreview, key, modifiers));
}

bool PreviewPane::run(keys::Command command) {
  using keys::Command;
  switch (command) {
    case Command::kClose:
      view_.closePreview();
      return true;
    case Command::kLineUp: scrollLines(true, -1); return true;
    case Command::kLineDown: scrollLines(true, 1); return true;
    case Command::kColumnLeft: scrollLines(false, -1); return true;
    case Command::kColumnRight: scrollLines(false, 1); return true;
    case Command::kPageUp: scrollPages(true, -1); return true;
    case Command::kPageDown: scrollPages(true, 1); return true;
    case Command::kRowStart: scrollTo(0, y_); return true;
    case Command::kRowEnd:
      // A picture's right edge; the end of the widest row on screen.
      scrollTo(shown_ == Shown::kImage ? kFar : widestOnScreen_ + 2 * margin() - pageX_, y_);
      return true;
    case Command::kFirstRow: scrollTo(0, 0); return true;
    case Command::kLastRow: scrollTo(kFar, kFar); return true;
    case Command::kZoomIn:
    case Command::kZoomOut:
      if (shown_ != Shown::kImage) return false;
      // The point in the middle of the pane stays there.
      zoom(command == Command::kZoomIn ? 1 : -1, {pageX_ / 2, pageY_ / 2});
      return true;
    default:
      return false;
  }
}

void PreviewPane::zoom(int by, PanePoint anchor) {
  const int next = std::clamp(zoom_ + by, 0, kZoomSteps - 1);
  if (next == zoom_) return;
  const long long from = kZoomEighths[zoom_], to = kZoomEighths[next];
  // The content's point under the anchor, at the new scale.
  const long long ax = (x_ + anchor.x) * to / from;
  const long long ay = (y_ + anchor.y) * to / from;
  zoom_ = next;
  moveTo(ax - anchor.x, ay - anchor.y);
  view_.showPlace();
}

void PreviewPane::wheel(int delta, bool horizontal, bool ctrl, int linesPerNotch, PanePoint at) {
  int& rest = horizontal ? hwheelRest_ : wheelRest_;
  rest += delta;
  const int notches = rest / kWheelNotch;
  rest -= notches * kWheelNotch;
  if (notches == 0) return;
  if (ctrl && !horizontal) {
    if (shown_ != Shown::kImage) return;
    zoom(notches, at);
    return;
  }
  if (horizontal) {
    scrollLines(false, static_cast<long long>(notches) * std::max(1, linesPerNotch));
  } else if (linesPerNotch <= 0) {
    scrollPages(true, -notches);
  } else {
    // Turning the wheel away goes up.
    scrollLines(true, -static_cast<long long>(notches) * linesPerNotch);
  }
}

}  // namespace window
