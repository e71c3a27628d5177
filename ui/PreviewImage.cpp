#include "ui/PreviewImage.h"

#include <QBuffer>
#include <QImageReader>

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

QImage DecodePreviewImage(const window::Preview& preview) {
  if (preview.kind.kind != window::ContentKind::kImage) return {};
  const std::vector<unsigned char>& bytes = preview.content.bytes;
  if (preview.kind.format == window::ImageFormat::kPcx) {
    std::optional<window::DecodedImage> pcx = window::DecodePcx(bytes);
    if (!pcx) return {};
    // The pixels are copied once, into an image that owns them.
    return QImage(reinterpret_cast<const uchar*>(pcx->pixels.data()), static_cast<int>(pcx->width),
                  static_cast<int>(pcx->height), static_cast<qsizetype>(pcx->width) * 4,
                  QImage::Format_RGB32)
        .copy();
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
