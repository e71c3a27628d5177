/*
 * Holds the place, zoom, current row and selection of one preview, and tells the face through
 * PaneView when they change. Keys become commands in run(); scrolling and zooming, whether from
 * keys, wheel or mouse, end in moveTo(), which clamps the place to the content. A picture's place
 * is in pixels and its zoom is the fraction num_ / den_, while for text and hex the vertical place
 * counts rows and only the horizontal one is in pixels. The page, cell and dpi from the face feed
 * those clamps, so a change of one clamps the place again before the face is told.
 */
#include "window/preview/PreviewPane.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "window/preview/PreviewForm.h"

namespace window {

namespace {

#if defined(__SIZEOF_INT128__)
using Wide = __int128;
#else
// A 32-bit target has no 128-bit integer: x87's long double keeps 64 bits
// of mantissa, exact for the comparisons of two factors and close enough
// for a place in pixels.
using Wide = long double;
#endif


// Further than any content goes: Ctrl+End's place before it is held.
constexpr long long kFar = LLONG_MAX / 4;
constexpr int kZoomSteps = static_cast<int>(std::size(kZoomEighths));
// The fewest characters a wrapped line is given.
constexpr long long kMinWrapColumns = 16;

// v * num / den, rounded down, without overflow of the product.
long long Scaled(long long v, long long num, long long den) {
  // The cast drops the fraction: Scaled(900, 800, 1600) is 450 and Scaled(100, 1, 3) is 33. `den`
  // must not be 0; the zoom code keeps den_ at 1 or more.
  return static_cast<long long>(static_cast<Wide>(v) * num / den);
}

}  // namespace

Shown ShownAs(const Preview& preview, bool decoded) {
  if (preview.kind.kind == ContentKind::kImage && decoded) return Shown::kImage;
  if (preview.kind.kind == ContentKind::kText) return Shown::kText;
  return Shown::kHex;
}

long long OpeningWidth(Shown shown, int dpi, long long rowWidth, long long chrome) {
  // Adding 48, half of 96, rounds to the nearest pixel.
  const auto scaled = [dpi](long long length) { return (length * dpi + 48) / 96; };
  const long long opening = scaled(previewform::kWidth);
  if (shown != Shown::kHex) return opening;
  // A negative `chrome` counts as 0, so it cannot make the window too narrow for a row.
  return std::max(opening, rowWidth + 2 * scaled(previewform::kTextMargin) + std::max(0LL, chrome));
}

PreviewPane::PreviewPane(PaneView& view, Shown shown, long long width, long long height)
    : view_(view), shown_(shown), width_(width), height_(height) {}

PreviewPane PreviewPane::Picture(PaneView& view, int width, int height, const ZoomState& zoom) {
  // A side of at least 1 keeps the divisions by width_ and height_ in fit() and the zoom's content
  // size valid.
  PreviewPane pane(view, Shown::kImage, std::max(1, width), std::max(1, height));
  pane.fit_ = zoom.fit;
  // The factor is taken as it is; a fitted picture stays at 1:1 until setPage() gives fit() a page
  // to work with.
  if (!zoom.fit) pane.takeFactor(zoom);
  return pane;
}

PreviewPane PreviewPane::Rows(PaneView& view, Shown shown, const PaneRows& rows) {
  // Rows have no picture to draw, so kImage is turned into kHex here.
  PreviewPane pane(view, shown == Shown::kImage ? Shown::kHex : shown, 0, 0);
  pane.rows_ = &rows;
  // text_ stays null for hex, and setWrapped() then does nothing.
  if (pane.shown_ == Shown::kText) pane.text_ = dynamic_cast<const TextRows*>(&rows);
  return pane;
}

std::size_t PreviewPane::wrapColumns() const {
  // A pane narrower than kMinWrapColumns clips its lines rather than make
  // a line of every character or two (64 MiB of text, a line a byte, would
  // index a gibibyte).
  return static_cast<std::size_t>(std::max(kMinWrapColumns, (pageX_ - 2 * margin()) / cellX_));
}

void PreviewPane::setWrapped(bool wrap) {
  if (text_ == nullptr || wrap == wrapped()) return;
  rewrap(wrap ? wrapColumns() : 0);
  view_.showPlace();
}

// Rows are renumbered when the wrapping changes, so each kept place goes from old line to source
// row to new line. Both lambdas look at wrapped_ when called: toText must run before the reset and
// toLine after the new rows are built.
void PreviewPane::rewrap(std::size_t columns) {
  // Each place as a row of the text, then as a line of the new rows.
  const auto toText = [&](std::size_t i) { return wrapped_ ? wrapped_->sourceRow(i) : i; };
  const std::size_t rows = rowCount();
  const std::size_t current = rows > 0 ? toText(current_) : 0;
  const std::size_t anchor = anchor_ != kNoAnchor ? toText(anchor_) : kNoAnchor;
  // y_ is held to the last row, since sourceRow() is asked about an existing line only.
  const std::size_t top = rows > 0 ? toText(static_cast<std::size_t>(std::min<long long>(y_, rows - 1))) : 0;
  wrapped_.reset();
  if (columns > 0) wrapped_ = std::make_unique<WrappedRows>(*text_, columns);
  const auto toLine = [&](std::size_t row) { return wrapped_ ? wrapped_->firstLineOf(row) : row; };
  current_ = toLine(current);
  anchor_ = anchor != kNoAnchor ? toLine(anchor) : kNoAnchor;
  // Rows are measured afresh: wrapped ones are no wider than the page.
  widestDrawn_ = widestOnScreen_ = 0;
  // The place across goes to 0, because the widths just cleared no longer say how far the rows
  // reach.
  moveTo(0, static_cast<long long>(toLine(top)));
}

int PreviewPane::scaled(int length) const { return (length * dpi_ + 48) / 96; }

int PreviewPane::margin() const {
  return shown_ == Shown::kImage ? 0 : scaled(previewform::kTextMargin);
}

int PreviewPane::zoomEighths() const { return static_cast<int>(Scaled(8, num_, den_)); }

// Tiny factors would round to 0 %, so 1 is the least shown.
int PreviewPane::zoomPercent() const { return std::max(1, static_cast<int>(Scaled(100, num_, den_))); }

long long PreviewPane::contentWidth() const {
  if (shown_ == Shown::kImage) return std::max(1LL, Scaled(width_, num_, den_));
  // Grows as rowsDrawn() reports wider rows; before the first drawing it is just the two margins.
  return widestDrawn_ + 2 * margin();
}

long long PreviewPane::contentHeight() const {
  if (shown_ == Shown::kImage) return std::max(1LL, Scaled(height_, num_, den_));
  return static_cast<long long>(rowCount());
}

long long PreviewPane::pageWidth() const { return pageX_; }

long long PreviewPane::pageHeight() const {
  // Counts whole rows only: 100 pixels at a cell of 16 give 6, so a row cut off at the bottom is
  // not taken as visible. A pane lower than one cell still counts 1, which keeps paging moving.
  return shown_ == Shown::kImage ? pageY_ : std::max(1LL, pageY_ / cellY_);
}

long long PreviewPane::lineWidth() const {
  return shown_ == Shown::kImage ? scaled(previewform::kImageStep) : cellX_;
}

long long PreviewPane::lineHeight() const {
  return shown_ == Shown::kImage ? scaled(previewform::kImageStep) : 1;
}

PanePoint PreviewPane::origin() const {
  if (shown_ != Shown::kImage) return {-x_, -y_};
  const long long w = contentWidth(), h = contentHeight();
  // Each axis is centred on its own: a picture 450 high in a page of 600 starts at 75, while a
  // wider one is still drawn at -x_.
  return {w < pageX_ ? (pageX_ - w) / 2 : -x_, h < pageY_ ? (pageY_ - h) / 2 : -y_};
}

// The anchor may lie above or below the current row. With nothing selected both ends are the
// current row, which is what copy() then takes.
std::size_t PreviewPane::selectionFirst() const { return hasSelection() ? std::min(anchor_, current_) : current_; }

std::size_t PreviewPane::selectionLast() const { return hasSelection() ? std::max(anchor_, current_) : current_; }

bool PreviewPane::isSelected(std::size_t row) const {
  return hasSelection() && row >= selectionFirst() && row <= selectionLast();
}

std::string PreviewPane::statusLine(const std::string& status) const {
  std::string line = status;
  if (shown_ == Shown::kImage)
    line += previewform::kStatusSeparator + std::to_string(zoomPercent()) + previewform::kPercent;
  if (copyCut_) line += std::string(previewform::kStatusSeparator) + previewform::kCopyCut;
  return line;
}

void PreviewPane::setDpi(int dpi) {
  dpi_ = dpi > 0 ? dpi : 96;
  // The margins scale with the dpi and are part of the content's width, so the place is clamped
  // again.
  moveTo(x_, y_);
  view_.showPlace();
}

void PreviewPane::setPage(long long width, long long height) {
  pageX_ = std::max(1LL, width);
  pageY_ = std::max(1LL, height);
  pageKnown_ = true;
  const int percent = zoomPercent();
  // The order matters: the new page decides the fitted factor and the wrapping, both of which
  // decide the content's size, and only then can the place be clamped.
  if (fit_) fit();
  if (wrapped_ && wrapped_->columns() != wrapColumns()) rewrap(wrapColumns());
  moveTo(x_, y_);
  view_.showPlace();
  // The status line shows the zoom, so it is renewed only when the rounded percent differs.
  if (zoomPercent() != percent) view_.showStatus();
}

void PreviewPane::setCell(int width, int height) {
  // Another font: the rows are measured afresh as they are drawn in it.
  if (std::max(1, width) != cellX_ || std::max(1, height) != cellY_) widestDrawn_ = widestOnScreen_ = 0;
  cellX_ = std::max(1, width);
  cellY_ = std::max(1, height);
  if (wrapped_ && wrapped_->columns() != wrapColumns()) rewrap(wrapColumns());
  moveTo(x_, y_);
  view_.showPlace();
}

void PreviewPane::rowsDrawn(long long widest) {
  if (shown_ == Shown::kImage) return;
  widestOnScreen_ = std::max(0LL, widest);
  // Showing the place makes the face draw again, which reports the widths again; returning when
  // nothing grew ends that cycle. After rows of 500 and then 300 pixels the content stays 500
  // wide, while End uses 300.
  if (widestOnScreen_ <= widestDrawn_) return;
  widestDrawn_ = widestOnScreen_;
  moveTo(x_, y_);
  view_.showPlace();
}

// Sets the place without telling the view, so callers call showPlace() themselves once their other
// state is settled. Content smaller than the page leaves a range of 0 to 0.
void PreviewPane::moveTo(long long x, long long y) {
  x_ = std::clamp(x, 0LL, std::max(0LL, contentWidth() - pageWidth()));
  y_ = std::clamp(y, 0LL, std::max(0LL, contentHeight() - pageHeight()));
}

void PreviewPane::scrollTo(long long x, long long y) {
  const long long oldX = x_, oldY = y_;
  moveTo(x, y);
  // A move that ends where it began, such as one past an edge, causes no redraw.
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

// Returns false for a command that does not apply to what is shown, such as zooming a text or
// selecting in a picture, and true when it was handled, even if nothing moved.
bool PreviewPane::run(keys::Command command) {
  using keys::Command;
  const bool picture = shown_ == Shown::kImage;
  const auto current = static_cast<long long>(current_);
  const PanePoint middle{pageX_ / 2, pageY_ / 2};
  switch (command) {
    case Command::kClose:
      view_.closePreview();
      return true;
    case Command::kLineUp:
    case Command::kLineDown:
      // A picture scrolls; rows move the current row.
      if (picture)
        scrollLines(true, command == Command::kLineUp ? -1 : 1);
      else
        moveCurrent(current + (command == Command::kLineUp ? -1 : 1), false);
      return true;
    case Command::kSelectUp:
    case Command::kSelectDown:
      if (picture) return false;
      moveCurrent(current + (command == Command::kSelectUp ? -1 : 1), true);
      return true;
    case Command::kColumnLeft: scrollLines(false, -1); return true;
    case Command::kColumnRight: scrollLines(false, 1); return true;
    case Command::kPageUp:
    case Command::kPageDown:
    case Command::kSelectPageUp:
    case Command::kSelectPageDown: {
      const bool extend = command == Command::kSelectPageUp || command == Command::kSelectPageDown;
      if (picture && extend) return false;
      const long long pages = command == Command::kPageUp || command == Command::kSelectPageUp ? -1 : 1;
      // The view and the current row go a page.
      scrollPages(true, pages);
      // `current` was read before the scroll, so the row moves one page from its old position and
      // moveCurrent() then adjusts the view if the row is off screen.
      if (!picture) moveCurrent(current + pages * pageHeight(), extend);
      return true;
    }
    case Command::kRowStart: scrollTo(0, y_); return true;
    case Command::kRowEnd:
      // A picture's right edge; the end of the widest row on screen.
      scrollTo(picture ? kFar : widestOnScreen_ + 2 * margin() - pageX_, y_);
      return true;
    case Command::kFirstRow:
      scrollTo(0, 0);
      if (!picture) moveCurrent(0, false);
      return true;
    case Command::kLastRow:
      // moveTo() cuts kFar down to the last place on both axes, and moveCurrent() cuts it to the
      // last row.
      scrollTo(kFar, kFar);
      if (!picture) moveCurrent(kFar, false);
      return true;
    case Command::kSelectToFirst:
    case Command::kSelectToLast:
      if (picture) return false;
      moveCurrent(command == Command::kSelectToFirst ? 0 : kFar, true);
      return true;
    case Command::kSelectAll:
      if (picture) return false;
      // The view stays where it is.
      if (rowCount() > 0) {
        // Set directly, since moveCurrent() would scroll to the last row.
        anchor_ = 0;
        current_ = rowCount() - 1;
        view_.showPlace();
      }
      return true;
    case Command::kCopy:
      copy();
      return true;
    case Command::kWrapLines:
      if (!canWrap()) return false;
      setWrapped(!wrapped());
      return true;
    case Command::kZoomIn:
    case Command::kZoomOut:
      if (!picture) return false;
      // The point in the middle of the pane stays there.
      step(command == Command::kZoomIn ? 1 : -1, middle);
      return true;
    case Command::kZoomFit:
      if (!picture) return false;
      fit_ = true;
      fit();
      moveTo(x_, y_);
      view_.showPlace();
      view_.showStatus();
      return true;
    case Command::kZoomOneToOne:
      if (!picture) return false;
      // Cleared even if the fitted factor is already 1:1, so that a later resize no longer refits
      // the picture.
      fit_ = false;
      zoomTo(1, 1, middle);
      return true;
    default:
      return false;
  }
}

void PreviewPane::moveCurrent(long long row, bool extend) {
  const auto rows = static_cast<long long>(rowCount());
  if (rows == 0) return;
  // The first extending move pins the anchor at the row being left; later ones keep it, so the
  // selection grows or shrinks around that row. A plain move drops it.
  if (!extend)
    anchor_ = kNoAnchor;
  else if (anchor_ == kNoAnchor)
    anchor_ = current_;
  current_ = static_cast<std::size_t>(std::clamp(row, 0LL, rows - 1));
  // The current row is kept on screen.
  const auto at = static_cast<long long>(current_);
  long long y = y_;
  if (at < y) y = at;
  // Scrolls just far enough: with 20 rows a page and the top at 0, row 25 gives a top of 6,
  // showing rows 6 to 25.
  if (at >= y + pageHeight()) y = at - pageHeight() + 1;
  moveTo(x_, y);
  view_.showPlace();
}

void PreviewPane::copy() {
  if (shown_ == Shown::kImage) {
    view_.copyPicture();
    setNote(false);
    return;
  }
  if (rowCount() == 0) return;
  const CopiedText copied = rows()->copied(selectionFirst(), selectionLast());
  view_.copyText(copied.text);
  // The note stays until a later copy is not cut.
  setNote(copied.cut);
}

void PreviewPane::setNote(bool copyCut) {
  if (copyCut == copyCut_) return;
  copyCut_ = copyCut;
  view_.showStatus();
}

void PreviewPane::fit() {
  num_ = den_ = 1;
  if (!pageKnown_) return;
  // The narrower of the two ratios, page over picture, up to 1:1.
  if (static_cast<Wide>(pageX_) * height_ <= static_cast<Wide>(pageY_) * width_) {
    if (pageX_ < width_) num_ = pageX_, den_ = width_;
  } else if (pageY_ < height_) {
    num_ = pageY_, den_ = height_;
  }
}

void PreviewPane::zoomTo(long long num, long long den, PanePoint anchor) {
  const int percent = zoomPercent();
  // The content's point under the anchor, at the new scale.
  const PanePoint at = origin();
  const auto rescale = [&](long long v) {
    return static_cast<long long>(static_cast<Wide>(v) * num * den_ / (static_cast<Wide>(den) * num_));
  };
  // For a picture 800 wide at 1/2 in a page of 400, zooming to 1:1 about x = 200 gives ax = 400
  // and a place of 200, so pixel 400 stays under the anchor. Near an edge the clamp wins and the
  // point shifts.
  const long long ax = rescale(anchor.x - at.x), ay = rescale(anchor.y - at.y);
  num_ = num;
  den_ = den;
  moveTo(ax - anchor.x, ay - anchor.y);
  view_.showPlace();
  if (zoomPercent() != percent) view_.showStatus();
}

void PreviewPane::step(int by, PanePoint anchor) {
  long long num = num_, den = den_;
  for (; by != 0; by += by > 0 ? -1 : 1) {
    // The next step above or below the factor, which may lie between two.
    std::optional<int> next;
    // The series rises, so going up takes the first larger step and stops, while going down keeps
    // overwriting `next` and ends with the largest smaller one. From 3/8 that is 4 up and 2 down.
    for (int eighths : kZoomEighths) {
      const Wide stepScaled = static_cast<Wide>(eighths) * den, factorScaled = static_cast<Wide>(num) * 8;
      if (by > 0 && stepScaled > factorScaled) {
        next = eighths;
        break;
      }
      if (by < 0 && stepScaled < factorScaled) next = eighths;
    }
    // Past either end of the series the remaining steps are dropped.
    if (!next) break;
    num = *next;
    den = 8;
  }
  // Any step ends fitting, even one that finds no further factor.
  fit_ = false;
  if (num == num_ && den == den_) return;
  zoomTo(num, den, anchor);
}

void PreviewPane::takeFactor(const ZoomState& state) {
  // A factor within the series' ends.
  const long long den = std::max(1LL, state.denominator);
  // The upper end is 128 eighths, 16 times the denominator. The lower end is one eighth: 1 / 100
  // becomes 100 / 800, which stays in whole numbers by widening the denominator.
  const long long num = std::clamp<long long>(state.numerator, 1, den * kZoomEighths[kZoomSteps - 1] / 8);
  num_ = num * 8 < den * kZoomEighths[0] ? den * kZoomEighths[0] : num;
  den_ = num * 8 < den * kZoomEighths[0] ? 8 * den : den;
}

ZoomState PreviewPane::zoomState() const { return {fit_, num_, den_}; }

void PreviewPane::setZoomState(const ZoomState& state) {
  if (shown_ != Shown::kImage) return;
  fit_ = state.fit;
  if (fit_)
    fit();
  else
    takeFactor(state);
  // The place belonged to the former zoom, so the view starts at the top left.
  moveTo(0, 0);
  view_.showPlace();
  view_.showStatus();
}

void PreviewPane::wheel(int delta, bool horizontal, bool ctrl, int linesPerNotch, PanePoint at) {
  int& rest = horizontal ? hwheelRest_ : wheelRest_;
  rest += delta;
  // Division drops towards zero and the remainder keeps its sign: turns of -100 and -30 give no
  // notch, then one of -1 with -10 left over. Each axis has its own remainder.
  const int notches = rest / kWheelNotch;
  rest -= notches * kWheelNotch;
  if (notches == 0) return;
  if (ctrl && !horizontal) {
    // Ctrl over rows uses up the notch without scrolling.
    if (shown_ != Shown::kImage) return;
    step(notches, at);
    return;
  }
  if (horizontal) {
    // Sideways there is no turning by pages, so a count of 0 or less becomes one column.
    scrollLines(false, static_cast<long long>(notches) * std::max(1, linesPerNotch));
  } else if (linesPerNotch <= 0) {
    scrollPages(true, -notches);
  } else {
    // Turning the wheel away goes up.
    scrollLines(true, -static_cast<long long>(notches) * linesPerNotch);
  }
}

void PreviewPane::press(PanePoint at, bool extend) {
  if (shown_ == Shown::kImage) return;
  // Rows are cellY_ pixels high from the pane's top; above it is negative.
  const long long offset = at.y >= 0 ? at.y / cellY_ : -((-at.y + cellY_ - 1) / cellY_);
  moveCurrent(y_ + offset, extend);
}

void PreviewPane::drag(PanePoint at) { press(at, true); }

}  // namespace window
