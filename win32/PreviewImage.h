// The picture in a preview window: an entry's image decoded into a bitmap of
// 32-bit pixels, through the system's imaging component (WIC) for the
// formats Windows reads and through our own decoder for PCX.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <type_traits>

#include "win32/Handles.h"
#include "window/preview/Preview.h"

struct IWICBitmapSource;

class PreviewImage {
 public:
  PreviewImage() = default;
  // The image of `preview`, decoded; an empty one when the core did not
  // take the content for an image (so that a size it refused is never
  // decoded), when its decode, WIC's copies included, would take more than
  // the bound (window/preview/DecodeNeed.h), or when the decoder refuses the
  // data, or when `stop` is given and set before our PCX decoder's next
  // row. Pixels are 0xAARRGGBB, premultiplied by their alpha. Runs on any
  // thread; needs COM on it for every format but PCX. Throws std::bad_alloc
  // only when the pixels cannot be had.
  static PreviewImage Decode(const window::Preview& preview, const std::atomic<bool>* stop = nullptr);

  explicit operator bool() const { return bitmap_ != nullptr; }
  HBITMAP bitmap() const { return bitmap_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // A top-down bitmap of `width` by `height` pixels and its bits; empty
  // when the system has no room for it.
  static PreviewImage Make(int width, int height, void** bits);
  static PreviewImage DecodeWic(const window::Preview& preview);
  // A frame of 24-bit pixels (a BMP, a JPEG), copied without WIC's converter.
  static PreviewImage Opaque24(IWICBitmapSource& frame, UINT width, UINT height);
  static PreviewImage DecodePcx(const window::Preview& preview, const std::atomic<bool>* stop);

  BitmapHandle bitmap_;
  int width_ = 0, height_ = 0;
};
