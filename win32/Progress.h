// The progress bar of the Win32 face, told of positions sparingly: a load
// sets the position once per record, and each message to the bar costs a
// round trip to the window system (under wine, a few milliseconds).
#pragma once

#include <windows.h>

#include "window/Form.h"

class Progress {
 public:
  void Attach(HWND bar) { bar_ = bar; }
  // A new maximum; the next position is told whatever it is.
  void SetMaximum(int maximum);
  // The bar is told when its filled part has grown by a pixel and a frame's
  // time has passed, and of the last position always.
  void SetPosition(int position);
  // Tells the bar the position it has not been told yet.
  void Flush();
  // The bar's width changed (a new scale).
  void Resized();

 private:
  HWND bar_ = nullptr;
  // The maximum and position, and the position the bar was last told (-1:
  // none since the maximum changed).
  int maximum_ = form::kProgressMaximum, position_ = 0, sent_ = 0;
  int width_ = 0;         // in pixels
  ULONGLONG sentAt_ = 0;  // when the bar was last told, in ms since start
};
