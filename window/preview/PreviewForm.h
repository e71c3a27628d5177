// The preview window, described once and free of any toolkit: its size as it
// opens, its controls' object names, the margins and steps of its view at 96
// pixels per inch, and its texts. Each face builds its window from this.
#pragma once

namespace previewform {

// The window as it opens, at 96 dpi.
inline constexpr int kWidth = 640, kHeight = 480;
// The gap between the rows' text and the pane's left and right edges.
inline constexpr int kTextMargin = 4;
// What one arrow key moves a picture by (rows move by a row or a character).
inline constexpr int kImageStep = 20;

// Transparent pixels are drawn over a checkerboard of squares this wide, at
// 96 dpi, of these two colours (0xRRGGBB).
inline constexpr int kCheckerSquare = 8;
inline constexpr unsigned kCheckerLight = 0xffffff, kCheckerDark = 0xcccccc;

// Object names, by which tests find the controls.
inline constexpr const char* kWindowName = "PreviewWindow";
inline constexpr const char* kPaneName = "pane";
inline constexpr const char* kStatusName = "status";

// The title is kTitle followed by the row's caption: "Просмотр - Карта.pcx".
inline constexpr const char* kTitle = "Просмотр - ";

// The status line under the view (window/preview/Preview.cpp puts it
// together): "Упакован: 300 байт, распакован: 1200 байт.", "Не упакован:
// 1200 байт.", a refused stream, and the cut at the preview's limit.
inline constexpr const char* kPacked = "Упакован: ";
inline constexpr const char* kInflated = ", распакован: ";
inline constexpr const char* kMoreThan = "больше ";
inline constexpr const char* kNotPacked = "Не упакован: ";
inline constexpr const char* kBytes = " байт";
inline constexpr const char* kMebibytes = " МиБ";
inline constexpr const char* kRefused = "; распаковать не удалось: ";
inline constexpr const char* kCutAt = "; показаны первые ";
inline constexpr const char* kRestUnread = ", остальное не прочитано и не проверено";
// The status line while the picture is decoded, off the window's thread.
inline constexpr const char* kReading = "Чтение...";

// After the status line, each part behind kStatusSeparator: a picture's
// zoom, "... байт. · 25 %" (rounded down, at least 1 %), and after a copy
// cut at its limit (window/preview/PreviewRows.h) kCopyCut.
inline constexpr const char* kStatusSeparator = " · ";
inline constexpr const char* kPercent = " %";
inline constexpr const char* kCopyCut = "Скопированы только первые 16 МиБ.";

// The pane's command that wraps a text's long lines at the pane's width.
inline constexpr const char* kWrapLines = "Переносить строки";

}  // namespace previewform
