/*
 * Encodes a 32-bit DIB section as a PNG in memory through the Windows Imaging Component. The
 * pixels become a WIC source, a single frame of the encoder writes them to a memory stream, and
 * the stream's bytes are copied into the returned vector. Failed calls pass through Check and
 * leave as exceptions, while ComPtr releases the interfaces already made.
 */
#include "win32/PngWriter.h"

#include <objbase.h>

#include <cstdio>
#include <memory>
#include <string>

#include "archive/errors.h"
#include "archive/io/utf8.h"

namespace {

// unique_ptr never calls its deleter on null, so no test is needed.
struct Releaser {
  void operator()(IUnknown* p) const { p->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, Releaser>;

// Raises the failure a COM call returned, in the system's words.
void Check(HRESULT result) {
  if (SUCCEEDED(result)) return;
  if (result == E_OUTOFMEMORY) throw lod::EOutOfMemory();
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(result), 0,
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // If the system has no text for the code, length is 0 and the message stays empty, which leads
  // to the numeric form below.
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "PNG encoder error 0x%08lX", static_cast<unsigned long>(result));
    throw lod::Exception(code);
  }
  throw lod::Exception(lod::io::Narrow(message));
}

// The interface a COM call gives out, owned; raises what the call returned.
template <class T, class Call>
ComPtr<T> Made(Call call) {
  T* raw = nullptr;
  const HRESULT result = call(&raw);
  // Owned before the check, so a pointer handed out is released even if Check throws.
  ComPtr<T> owned(raw);
  Check(result);
  if (!owned) Check(E_POINTER);
  return owned;
}

}  // namespace

std::vector<unsigned char> EncodePng(HBITMAP dib, const WICPixelFormatGUID& pixels) {
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a bitmap made as a DIB section; for a
  // device-dependent one it returns the smaller size of BITMAP and the call is refused.
  if (GetObjectW(dib, sizeof section, &section) != sizeof section || section.dsBm.bmBits == nullptr ||
      section.dsBm.bmBitsPixel != 32)
    Check(E_INVALIDARG);
  const UINT width = static_cast<UINT>(section.dsBm.bmWidth);
  const UINT height = static_cast<UINT>(section.dsBm.bmHeight);
  const UINT stride = static_cast<UINT>(section.dsBm.bmWidthBytes);
  // CoCreateInstance needs COM initialized on the calling thread.
  auto factory = Made<IWICImagingFactory>([](IWICImagingFactory** out) {
    return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                            reinterpret_cast<void**>(out));
  });
  // The bitmap's own pixels, not copied; the frame converts them to the
  // encoder's format as it writes.
  auto source = Made<IWICBitmap>([&](IWICBitmap** out) {
    return factory->CreateBitmapFromMemory(width, height, pixels, stride, stride * height,
                                           static_cast<BYTE*>(section.dsBm.bmBits), out);
  });
  // TRUE makes the stream free its memory block on its last release, so the block is not freed
  // here.
  auto stream = Made<IStream>([](IStream** out) { return CreateStreamOnHGlobal(nullptr, TRUE, out); });
  auto encoder = Made<IWICBitmapEncoder>(
      [&](IWICBitmapEncoder** out) { return factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, out); });
  Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
  IPropertyBag2* options = nullptr;
  auto frame = Made<IWICBitmapFrameEncode>(
      [&](IWICBitmapFrameEncode** out) { return encoder->CreateNewFrame(out, &options); });
  if (options != nullptr) options->Release();
  Check(frame->Initialize(nullptr));
  Check(frame->SetSize(width, height));
  // The BGR format's fourth byte carries no alpha, so it is dropped; other input is written with
  // alpha.
  WICPixelFormatGUID format = pixels == GUID_WICPixelFormat32bppBGR ? GUID_WICPixelFormat24bppBGR
                                                                    : GUID_WICPixelFormat32bppBGRA;
  Check(frame->SetPixelFormat(&format));
  Check(frame->WriteSource(source.get(), nullptr));
  // The frame has to be committed before the encoder, which then completes the file.
  Check(frame->Commit());
  Check(encoder->Commit());

  STATSTG stat{};
  // The memory block can be larger than what was written, so the length comes from the stream.
  Check(stream->Stat(&stat, STATFLAG_NONAME));
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.get(), &memory));
  const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
  const void* bytes = GlobalLock(memory);
  if (bytes == nullptr && size > 0) Check(E_OUTOFMEMORY);
  std::vector<unsigned char> png(static_cast<const unsigned char*>(bytes),
                                 static_cast<const unsigned char*>(bytes) + size);
  GlobalUnlock(memory);
  return png;
}
