// How a preview's view moves over what it shows: the picture's zoom steps,
// keeping a point in place while zooming, the place held within the content,
// the line and page steps, the wheel, and the preview's keys. A face tells
// the pane its size and its font's cell, hands it keys, wheel turns and
// scroll-bar moves, and draws what the pane's place says.
#pragma once

#include <cstddef>

#include "window/Keys.h"
#include "window/preview/Preview.h"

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
// 200, 300, 400, 600, 800, 1200 and 1600 %. A preview opens at 1:1.
inline constexpr int kZoomEighths[] = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128};
inline constexpr int kOneToOne = 4;
static_assert(kZoomEighths[kOneToOne] == 8);

// A turn of the wheel of this much is one notch.
inline constexpr int kWheelNotch = 120;

// What the pane needs from a face.
class PaneView {
 public:
  virtual ~PaneView() = default;
  // The place, the zoom or the content's extent changed: the face sets its
  // scroll bars from the pane (place, page, content) and draws again.
  virtual void showPlace() = 0;
  // Esc: the preview window goes.
  virtual void closePreview() = 0;
};

// What a picture's view carries to the next picture when the preview steps
// to another entry: its zoom.
struct ZoomState {
  int step = kOneToOne;  // an index into kZoomEighths
};

// A point in the pane, in pixels from its top left corner.
struct PanePoint {
  long long x = 0, y = 0;
};

class PreviewPane {
 public:
  // A picture of `width` by `height` pixels, at `zoom` (1:1 unless told).
  static PreviewPane Picture(PaneView& view, int width, int height, ZoomState zoom = {});
  // `rows` rows of text or hex. How wide they are is learnt as they are
  // drawn (rowsDrawn()).
  static PreviewPane Rows(PaneView& view, Shown shown, std::size_t rows);

  // The face's measures: its pixels per inch (96 until told), the inside of
  // the pane in pixels, and one character of the rows' fixed font (another
  // cell is another font: the rows' widths are measured afresh). Each
  // holds the place within the content again and shows it.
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
  // From the scroll bars: a place, lines or pages (negative: up or left).
  void scrollTo(long long x, long long y);
  void scrollLines(bool vertical, long long lines);
  void scrollPages(bool vertical, long long pages);

  Shown shown() const { return shown_; }
  std::size_t rowCount() const { return rows_; }
  // The view's place: pixels across from the content's left edge, and
  // rows (text, hex) or pixels (picture) down from its top.
  long long x() const { return x_; }
  long long y() const { return y_; }
  // The picture's zoom; 100 % and 8 eighths for rows.
  int zoomEighths() const { return kZoomEighths[zoom_]; }
  int zoomPercent() const { return zoomEighths() * 100 / 8; }
  // The zoom, for the next picture shown in the same window.
  ZoomState zoomState() const { return {zoom_}; }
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
  PreviewPane(PaneView& view, Shown shown, long long width, long long height);
  // Scales a length at 96 dpi to the face's.
  int scaled(int length) const;
  void zoom(int by, PanePoint anchor);
  // Moves to (x, y) held within the content, and shows it.
  void moveTo(long long x, long long y);

  PaneView& view_;
  Shown shown_;
  long long width_, height_;  // the picture's pixels; for rows 0 and their count
  long long widestDrawn_ = 0, widestOnScreen_ = 0;  // rows' text, in pixels
  std::size_t rows_ = 0;
  int dpi_ = 96;
  long long pageX_ = 1, pageY_ = 1;  // in pixels
  int cellX_ = 8, cellY_ = 16;
  int zoom_ = kOneToOne;
  long long x_ = 0, y_ = 0;
  int wheelRest_ = 0, hwheelRest_ = 0;
};

}  // namespace window
