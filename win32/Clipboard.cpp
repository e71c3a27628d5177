/*
 * Converts text or a picture into global memory blocks and hands them to the Windows clipboard.
 * PutText and PutPicture convert their input first, then hold an Open, which empties the clipboard
 * and closes it again on every exit, exceptions included. Put transfers one format at a time, and
 * a picture's two formats go out under a single Open so that both stand there together.
 */
#include "win32/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "archive/io/utf8.h"

namespace clipboard {

namespace {

// The clipboard, open for `owner` and emptied, while this lives.
class Open {
 public:
  explicit Open(HWND owner) {
    // Throwing here skips the destructor, so a clipboard that was never opened is not closed.
    if (!OpenClipboard(owner)) throw std::runtime_error("The clipboard is in use");
    EmptyClipboard();
  }
  ~Open() { CloseClipboard(); }
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
};

// Hands `size` bytes, filled by `fill`, to the clipboard as `format`.
template <typename Fill>
void Put(UINT format, std::size_t size, Fill fill) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (memory == nullptr) throw std::bad_alloc();
  fill(static_cast<unsigned char*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  // Once the call succeeds the system owns the block and it must not be freed here; after a
  // refusal it is still ours.
  if (SetClipboardData(format, memory) == nullptr) {
    GlobalFree(memory);
    throw std::runtime_error("The clipboard took nothing");
  }
}

}  // namespace

void PutText(HWND owner, const std::string& text) {
  // Lines end in CR LF on the clipboard.
  std::wstring lines;
  for (const wchar_t c : lod::io::Widen(text)) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  Open open(owner);
  // The extra character is the terminating null that ends CF_UNICODETEXT.
  const std::size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
  Put(CF_UNICODETEXT, bytes, [&](unsigned char* p) { std::memcpy(p, lines.c_str(), bytes); });
}

void PutPicture(HWND owner, const std::uint32_t* pixels, int width, int height) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Bottom row first, as a DIB of positive height has it, which every
  // reader takes.
  std::vector<std::uint32_t> straight(count), overWhite(count);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      const std::uint32_t a = p >> 24;
      // Flips the rows: with height 3, row 0 goes to row 2.
      const std::size_t to = static_cast<std::size_t>(height - 1 - y) * width + x;
      std::uint32_t s = 0, w = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (p >> shift) & 0xff;
        // Undoes the premultiplication, rounded: c = 64 with a = 128 gives (16320 + 64) / 128 =
        // 128. Alpha 0 would divide by zero, so such a pixel stays 0.
        if (a != 0) s |= std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) << shift;
        // White shows through by 255 - a: the same 64 becomes 64 + 127 = 191.
        w |= std::min<std::uint32_t>(255, c + 255 - a) << shift;
      }
      straight[to] = s | a << 24;
      overWhite[to] = w;
    }
  }
  const std::size_t bytes = count * 4;
  Open open(owner);
  BITMAPV5HEADER v5{};
  v5.bV5Size = sizeof v5;
  v5.bV5Width = width;
  v5.bV5Height = height;
  v5.bV5Planes = 1;
  v5.bV5BitCount = 32;
  v5.bV5Compression = BI_BITFIELDS;
  v5.bV5SizeImage = static_cast<DWORD>(bytes);
  v5.bV5RedMask = 0x00ff0000;
  v5.bV5GreenMask = 0x0000ff00;
  v5.bV5BlueMask = 0x000000ff;
  v5.bV5AlphaMask = 0xff000000;
  v5.bV5CSType = 0x73524742;  // LCS_sRGB, 'sRGB'
  v5.bV5Intent = LCS_GM_IMAGES;
  Put(CF_DIBV5, sizeof v5 + bytes, [&](unsigned char* p) {
    std::memcpy(p, &v5, sizeof v5);
    std::memcpy(p + sizeof v5, straight.data(), bytes);
  });
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(bytes);
  Put(CF_DIB, sizeof info + bytes, [&](unsigned char* p) {
    std::memcpy(p, &info, sizeof info);
    std::memcpy(p + sizeof info, overWhite.data(), bytes);
  });
}

}  // namespace clipboard
