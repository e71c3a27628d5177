// The picture in a preview window: an entry's image decoded by Qt's readers
// for the platform formats and by our own decoder for PCX.
#pragma once

#include <QImage>
#include <atomic>

#include "window/preview/Preview.h"

// The image of `preview`; a null image when the core did not take the
// content for an image, when its decode would take more than the bound
// (window/preview/DecodeNeed.h), when the decoder refuses the data, or when
// the frame it would decode is beyond the image bound; also when `stop` is
// given and set before our PCX decoder's next row. Runs on any thread.
QImage DecodePreviewImage(const window::Preview& preview, const std::atomic<bool>* stop = nullptr);
