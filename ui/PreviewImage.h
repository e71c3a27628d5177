// The picture in a preview window: an entry's image decoded by Qt's readers
// for the platform formats and by our own decoder for PCX.
#pragma once

#include <QImage>

#include "window/preview/Preview.h"

// The image of `preview`; a null image when the core did not take the
// content for an image, when the decoder refuses the data, or when the frame
// it would decode is beyond the image bound (window/preview/ImageBound.h).
QImage DecodePreviewImage(const window::Preview& preview);
