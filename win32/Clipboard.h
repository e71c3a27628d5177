// What the Win32 face puts on the clipboard: text, its lines ending in CR LF,
// and a picture with its alpha.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace clipboard {

// Puts `text` (UTF-8, lines joined by "\n") on the clipboard as Unicode text
// with CR LF line ends, for window `owner`. Throws std::runtime_error when
// the clipboard is in use or refuses it, std::bad_alloc without memory.
void PutText(HWND owner, const std::string& text);

// Puts a picture of `width` by `height` premultiplied 0xAARRGGBB pixels, top
// row first, on the clipboard: as CF_DIBV5 with its alpha (straight, as
// readers of that format take it) and as CF_DIB laid over white, for
// readers that know no alpha. Throws as PutText does.
void PutPicture(HWND owner, const std::uint32_t* pixels, int width, int height);

}  // namespace clipboard
