// How a preview's view moves over what it shows: a picture fitted to the
// pane or at a zoom step, keeping a point in place while zooming, the place
// held within the content, the line and page steps, the wheel, the current
// row and the selected rows, Ctrl+C, and the preview's keys. A face tells
// the pane its size and its font's cell, hands it keys, wheel turns and
// scroll-bar moves, and draws what the pane's place says.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "window/Keys.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewRows.h"

namespace window {

enum class Shown { kImage, kText, kHex };

// What `preview` is shown as, `decoded` saying whether the face's decoder
// took its picture: a picture that will not decode is shown as hex, as is
// content that is neither picture nor text.
Shown ShownAs(const Preview& preview, bool decoded);

// How wide a preview window opens, in pixels at `dpi`: previewform::kWidth,
// or wider for hex, whose rows are all alike, so that a whole row of
// `rowWidth` pixels (as the face's font draws it) shows between the margins;
// `chrome` is what the window takes beside its rows' area (frame, borders,
// scroll bar). Text opens at kWidth: its rows may be thousands of
// characters long, and scroll.
long long OpeningWidth(Shown shown, int dpi, long long rowWidth, long long chrome);

// A picture's zoom steps, in eighths of 1:1: 12.5 %, 25, 50, 75, 100, 150,
// 200, 300, 400, 600, 800, 1200 and 1600 %. Ctrl+plus and minus go from one
// to the next; a fitted factor may lie between two.
inline constexpr int kZoomEighths[] = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
inline constexpr int kOneToOne = 4;
static_assert(kZoomEighths[kOneToOne] == 8);

// A turn of the wheel of this much is one notch.
inline constexpr int kWheelNotch = 120;

// A picture's zoom as a window keeps it from one shown row to the next:
// fitted (refitted to each picture), or a factor of `numerator` over
// `denominator`.
struct ZoomState {
  bool fit = true;
  long long numerator = 1, denominator = 1;
  bool operator==(const ZoomState&) const = default;
};

// What the pane needs from a face.
class PaneView {
 public:
  virtual ~PaneView() = default;
  // The place, the zoom, the content's extent, the current row or the
  // selection changed: the face sets its scroll bars from the pane (place,
  // page, content) and draws again.
  virtual void showPlace() = 0;
  // The pane's part of the status line changed (statusLine()).
  virtual void showStatus() = 0;
  // Esc: the preview window goes.
  virtual void closePreview() = 0;
  // Ctrl+C: `text` to the clipboard, its lines joined by "\n", which the
  // face turns into the platform's line ends.
  virtual void copyText(const std::string& text) = 0;
  // Ctrl+C on a picture: the decoded picture, at 1:1 with its alpha.
  virtual void copyPicture() = 0;
};

// A point in the pane, in pixels from its top left corner.
struct PanePoint {
  long long x = 0, y = 0;
};

class PreviewPane {
 public:
  // A picture of `width` by `height` pixels. It opens fitted: at the
  // largest factor up to 1:1 that shows it whole, centred in the pane.
  // `zoom` is the zoom it opens at: fitted unless told, as a window's
  // last picture left it when the preview steps to another entry.
  static PreviewPane Picture(PaneView& view, int width, int height, const ZoomState& zoom = {});
  // The rows of a text or hex dump, kept by the caller while the pane
  // lives. How wide they are is learnt as they are drawn (rowsDrawn()).
  // A text's rows (TextRows) may be wrapped.
  static PreviewPane Rows(PaneView& view, Shown shown, const PaneRows& rows);

  // The face's measures: its pixels per inch (96 until told), the inside of
  // the pane in pixels, and one character of the rows' fixed font (another
  // cell is another font: the rows' widths are measured afresh). Each
  // holds the place within the content again and shows it; a fitted
  // picture is fitted again.
  void setDpi(int dpi);
  void setPage(long long width, long long height);
  void setCell(int width, int height);
  // The face drew the rows on screen, the widest of them `widest` pixels
  // across (its text as drawn, without the margins). The content is as wide
  // as the widest row drawn so far: it grows, never narrows, and shows the
  // new extent. End goes to the end of the widest row now on screen. A row's
  // bytes say little of its width (a Cyrillic letter is two bytes of UTF-8,
  // one character drawn), so only the drawing tells.
  void rowsDrawn(long long widest);

  // A key pressed in the preview window: runs its command (window/Keys.h)
  // and returns true, or returns false for a key that is no command here
  // (zooming a text, say).
  bool key(keys::Key key, keys::Modifiers modifiers);
  bool run(keys::Command command);
  // A turn of the wheel, kWheelNotch a notch, positive away from the user
  // (up) or to the right; `at` is the mouse in the pane. With Ctrl it zooms
  // a picture keeping the point under the mouse in place; else it scrolls
  // `linesPerNotch` lines a notch, a page when that is 0 or less. Turns
  // short of a notch add up.
  void wheel(int delta, bool horizontal, bool ctrl, int linesPerNotch, PanePoint at);
  // The left button went down at `at` (with Shift: `extend`), or the mouse
  // moved there with it held: rows are chosen and selected, whole rows.
  // Past the pane's top or bottom edge the view scrolls towards the mouse.
  void press(PanePoint at, bool extend);
  void drag(PanePoint at);
  // A screen reader put the caret on `row`: it becomes the current row,
  // alone, kept on screen.
  void goToRow(std::size_t row) { moveCurrent(static_cast<long long>(std::min<std::size_t>(row, kMaxRow)), false); }
  // From the scroll bars: a place, lines or pages (negative: up or left).
  void scrollTo(long long x, long long y);
  void scrollLines(bool vertical, long long lines);
  void scrollPages(bool vertical, long long pages);

  // A text's long rows wrapped at the pane's width (previewform::kWrapLines,
  // keys::Command::kWrapLines toggles it), or not. The current row, the
  // selection and the top row on screen stay on the rows they were on.
  bool canWrap() const { return shown_ == Shown::kText; }
  bool wrapped() const { return wrapped_ != nullptr; }
  void setWrapped(bool wrap);

  // The zoom to carry over to the next picture shown in the same window,
  // and taking it there: fit stays fit, else the factor.
  ZoomState zoomState() const;
  void setZoomState(const ZoomState& state);

  Shown shown() const { return shown_; }
  std::size_t rowCount() const { return rows() != nullptr ? rows()->rowCount() : 0; }
  // Row `i` (< rowCount()) as drawn: a line of a wrapped row when wrapped.
  std::string row(std::size_t i) const { return rows()->row(i); }
  // The current row (0 with no rows), and the selected rows, first and
  // last, when some are selected.
  std::size_t currentRow() const { return current_; }
  bool hasSelection() const { return anchor_ != kNoAnchor; }
  std::size_t selectionFirst() const;
  std::size_t selectionLast() const;
  bool isSelected(std::size_t row) const;
  // The view's place: pixels across from the content's left edge, and
  // rows (text, hex) or pixels (picture) down from its top.
  long long x() const { return x_; }
  long long y() const { return y_; }
  // Where the content's top left corner is drawn in the pane: a picture
  // smaller than the pane is centred in it.
  PanePoint origin() const;
  // The picture's zoom, as a factor; 1:1 for rows. zoomEighths() and
  // zoomPercent() are rounded down; the percent is at least 1.
  bool fitted() const { return fit_; }
  long long zoomNumerator() const { return num_; }
  long long zoomDenominator() const { return den_; }
  double scale() const { return static_cast<double>(num_) / static_cast<double>(den_); }
  int zoomEighths() const;
  int zoomPercent() const;
  // The pane's part of the status line, after `status`: a picture's zoom
  // ("...байт. · 25 %"), and the note of a copy cut at kMaxCopyBytes.
  std::string statusLine(const std::string& status) const;
  // The content, one page and one line in the units of the place.
  long long contentWidth() const;
  long long contentHeight() const;
  long long pageWidth() const;
  long long pageHeight() const;
  long long lineWidth() const;
  long long lineHeight() const;
  // The gap left of the rows' text, in pixels.
  int margin() const;

 private:
  static constexpr std::size_t kNoAnchor = static_cast<std::size_t>(-1);

  PreviewPane(PaneView& view, Shown shown, long long width, long long height);
  // Scales a length at 96 dpi to the face's.
  int scaled(int length) const;
  // Zooms to `num` / `den`, keeping the picture's point under `anchor` there.
  void zoomTo(long long num, long long den, PanePoint anchor);
  // The next series step up (`by` > 0) or down from the factor, `by` times.
  void step(int by, PanePoint anchor);
  // The factor that shows the whole picture in the page, at most 1:1.
  void fit();
  // Takes the factor of `state`, held within the series' ends.
  void takeFactor(const ZoomState& state);
  // Moves to (x, y) held within the content, and shows it.
  void moveTo(long long x, long long y);
  // Makes `row` current, selecting from the anchor to it when `extend`,
  // else selecting nothing; scrolls to keep it on screen.
  void moveCurrent(long long row, bool extend);
  static constexpr std::size_t kMaxRow = std::numeric_limits<std::size_t>::max() / 2;
  void copy();
  void setNote(bool copyCut);
  const PaneRows* rows() const { return wrapped_ ? wrapped_.get() : rows_; }
  // The columns a wrapped line may take in the page.
  std::size_t wrapColumns() const;
  // Wraps the rows again at `columns` (none: unwrapped), keeping the rows
  // that were current, selected and on top.
  void rewrap(std::size_t columns);

  PaneView& view_;
  Shown shown_;
  const PaneRows* rows_ = nullptr;
  const TextRows* text_ = nullptr;  // rows_, when they are a text's
  std::unique_ptr<WrappedRows> wrapped_;
  long long width_, height_;  // the picture's pixels; for rows 0 and their count
  long long widestDrawn_ = 0, widestOnScreen_ = 0;  // rows' text, in pixels
  int dpi_ = 96;
  bool pageKnown_ = false;
  long long pageX_ = 1, pageY_ = 1;  // in pixels
  int cellX_ = 8, cellY_ = 16;
  bool fit_ = false;
  long long num_ = 1, den_ = 1;
  long long x_ = 0, y_ = 0;
  int wheelRest_ = 0, hwheelRest_ = 0;
  std::size_t current_ = 0, anchor_ = kNoAnchor;
  bool copyCut_ = false;
};

}  // namespace window
