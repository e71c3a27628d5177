#include "win32/PreviewImage.h"

#include <wincodec.h>

#include <climits>
#include <cstdint>
#include <algorithm>
#include <new>
#include <optional>

#include "window/preview/DecodeNeed.h"
#include "window/preview/ImageBound.h"
#include "window/preview/Pcx.h"

namespace {

struct Releaser {
  void operator()(IUnknown* p) const { p->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, Releaser>;

// Hands the interface a COM call gives out to its owner, when the call
// succeeded.
template <class T, class Call>
bool Get(ComPtr<T>& owner, Call call) {
  T* raw = nullptr;
  const HRESULT result = call(&raw);
  owner.reset(SUCCEEDED(result) ? raw : nullptr);
  if (FAILED(result) && raw != nullptr) raw->Release();
  return SUCCEEDED(result) && raw != nullptr;
}

// Whether pixels of `format` may be transparent; yes when WIC cannot say.
bool MayBeTransparent(IWICImagingFactory* factory, const WICPixelFormatGUID& format) {
  ComPtr<IWICComponentInfo> info;
  ComPtr<IWICPixelFormatInfo2> pixels;
  BOOL transparent = TRUE;
  if (!Get(info, [&](IWICComponentInfo** out) { return factory->CreateComponentInfo(format, out); }) ||
      !Get(pixels, [&](IWICPixelFormatInfo2** out) {
        return info->QueryInterface(IID_IWICPixelFormatInfo2, reinterpret_cast<void**>(out));
      }) ||
      FAILED(pixels->SupportsTransparency(&transparent)))
    return true;
  return transparent != FALSE;
}

}  // namespace

PreviewImage PreviewImage::Decode(const window::Preview& preview, const std::atomic<bool>* stop) {
  // What the whole decode takes, WIC's own copies included, is reckoned
  // from the header first: a picture that would need more than the bound is
  // never handed to a decoder.
  if (!window::FitsDecodeBound(preview.kind, window::kFrameThenConvert)) return {};
  return preview.kind.format == window::ImageFormat::kPcx ? DecodePcx(preview, stop) : DecodeWic(preview);
}

PreviewImage PreviewImage::Make(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  PreviewImage image;
  image.bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
  if (!image.bitmap_ || *bits == nullptr) return {};
  image.width_ = width;
  image.height_ = height;
  return image;
}

PreviewImage PreviewImage::DecodeWic(const window::Preview& preview) {
  const std::vector<unsigned char>& bytes = preview.content.bytes;
  if (bytes.empty() || bytes.size() > UINT_MAX) return {};
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (!Get(factory, [](IWICImagingFactory** out) {
        return CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(out));
      }) ||
      !Get(stream, [&](IWICStream** out) { return factory->CreateStream(out); }) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()))) ||
      !Get(decoder, [&](IWICBitmapDecoder** out) {
        return factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, out);
      }) ||
      !Get(frame, [&](IWICBitmapFrameDecode** out) { return decoder->GetFrame(0, out); }))
    return {};
  // The frame decoded may be another than the one whose size the core read
  // (an icon's largest, say): its own size is checked again.
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || !window::FitsImageBound(width, height)) return {};
  window::Classification framed = preview.kind;
  framed.width = width;
  framed.height = height;
  if (!window::FitsDecodeBound(framed, window::kFrameThenConvert)) return {};
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetPixelFormat(&format))) return {};
  if (format == GUID_WICPixelFormat24bppBGR) return Opaque24(*frame, width, height);
  // Opaque pixels need no premultiplying; transparent ones stay
  // premultiplied, as AlphaBlend and the clipboard take them.
  const bool transparent = MayBeTransparent(factory.get(), format);
  ComPtr<IWICFormatConverter> converter;
  if (!Get(converter,
           [&](IWICFormatConverter** out) { return factory->CreateFormatConverter(out); }) ||
      FAILED(converter->Initialize(frame.get(),
                                   transparent ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return {};
  void* bits = nullptr;
  PreviewImage image = Make(static_cast<int>(width), static_cast<int>(height), &bits);
  if (!image) throw std::bad_alloc();
  // Band by band: the converter's copy of the source then holds a band's
  // rows, not the whole picture's.
  const UINT stride = width * 4;
  for (UINT top = 0; top < height; top += window::kConvertRows) {
    const UINT rows = std::min<UINT>(window::kConvertRows, height - top);
    const WICRect band{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    if (FAILED(converter->CopyPixels(&band, stride, stride * rows,
                                     static_cast<BYTE*>(bits) + static_cast<std::size_t>(top) * stride)))
      return {};
  }
  return image;
}

PreviewImage PreviewImage::Opaque24(IWICBitmapSource& frame, UINT width, UINT height) {
  // The decoder writes each row's 3-byte pixels at the start of the
  // bitmap's 4-byte row; they are spread out from the row's end, so no
  // pixel is overwritten before it is read. This spares the converter's
  // copy of the whole picture, the largest share of a 24-bit BMP's time.
  void* bits = nullptr;
  PreviewImage image = Make(static_cast<int>(width), static_cast<int>(height), &bits);
  if (!image) throw std::bad_alloc();
  const UINT stride = width * 4;
  auto* rows = static_cast<BYTE*>(bits);
  if (FAILED(frame.CopyPixels(nullptr, stride, stride * height, rows))) return {};
  for (UINT y = 0; y < height; ++y) {
    BYTE* row = rows + static_cast<std::size_t>(y) * stride;
    auto* pixels = reinterpret_cast<std::uint32_t*>(row);
    for (UINT x = width; x-- > 0;) {
      const BYTE* p = row + 3 * static_cast<std::size_t>(x);
      pixels[x] = 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
  }
  return image;
}

PreviewImage PreviewImage::DecodePcx(const window::Preview& preview, const std::atomic<bool>* stop) {
  const std::optional<window::PcxSource> pcx = window::OpenPcx(preview.content.bytes);
  if (!pcx) return {};  // checked, the bound too, before the bitmap is had
  const window::PcxHeader& h = pcx->header;
  void* bits = nullptr;
  PreviewImage image = Make(static_cast<int>(h.width), static_cast<int>(h.height), &bits);
  if (!image) throw std::bad_alloc();
  // Decoded straight into the bitmap: the decoder's pixels are laid out as
  // the bitmap's, B, G, R, A.
  if (!window::DecodePcxRows(*pcx, static_cast<std::uint32_t*>(bits), h.width, nullptr, stop)) return {};
  return image;
}
