#include "ui/PreviewImage.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdint>

#include "window/preview/DecodeNeed.h"
#include "window/preview/ImageBound.h"
#include "window/preview/Pcx.h"

namespace {

// Qt's reader for each platform format.
const char* QtFormat(window::ImageFormat f) {
  switch (f) {
    case window::ImageFormat::kBmp:
      return "bmp";
    case window::ImageFormat::kPng:
      return "png";
    case window::ImageFormat::kJpeg:
      return "jpeg";
    case window::ImageFormat::kGif:
      return "gif";
    case window::ImageFormat::kIco:
      return "ico";
    default:
      return nullptr;
  }
}

}  // namespace

QImage DecodePreviewImage(const window::Preview& preview, const std::atomic<bool>* stop) {
  // What the whole decode takes is reckoned from the header first: a
  // picture that would need more is never handed to a decoder.
  if (!window::FitsDecodeBound(preview.kind, window::kRowsIntoImage)) return {};
  const std::vector<unsigned char>& bytes = preview.content.bytes;
  if (preview.kind.format == window::ImageFormat::kPcx) {
    const std::optional<window::PcxSource> pcx = window::OpenPcx(bytes);
    if (!pcx) return {};
    // Decoded straight into the image that is shown.
    QImage image(static_cast<int>(pcx->header.width), static_cast<int>(pcx->header.height),
                 QImage::Format_RGB32);
    if (image.isNull()) return {};
    if (!window::DecodePcxRows(*pcx, reinterpret_cast<std::uint32_t*>(image.bits()),
                               static_cast<std::size_t>(image.bytesPerLine()) / 4, nullptr, stop))
      return {};
    return image;
  }
  const char* format = QtFormat(preview.kind.format);
  if (format == nullptr) return {};
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAllocationLimit(static_cast<int>(window::kMaxImageBytes / (1024 * 1024)));
  reader.setAutoTransform(false);
  // A decoder believes its own header, which may differ from the one read
  // when the content was classified (an icon's directory, a frame of a GIF).
  const QSize size = reader.size();
  if (size.isValid() && !window::FitsImageBound(size.width(), size.height())) return {};
  return reader.read();
}
