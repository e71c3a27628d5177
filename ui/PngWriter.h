// A decoded picture as the bytes of a PNG file, through Qt's PNG writer.
#pragma once

#include <QImage>
#include <vector>

// The PNG file of `image` at 1:1, its alpha kept where it has one. Throws
// lod::Exception with the writer's reason when the writer refuses.
std::vector<unsigned char> EncodePng(const QImage& image);
