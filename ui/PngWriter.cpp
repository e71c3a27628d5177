/*
 * Encodes an image as PNG in memory and returns a copy of the bytes, turning a writer's failure
 * into an exception.
 */
#include "ui/PngWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include "archive/errors.h"

std::vector<unsigned char> EncodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) throw lod::Exception(writer.errorString().toStdString());
  return {bytes.begin(), bytes.end()};
}
