// "Сохранить как PNG...": the picture a preview shows, as decoded, saved at
// 1:1 as a PNG file through a save dialog of its own (not the main window's
// "Сохранить файл", whose title, filter and memory are its own). The face
// encodes; this asks where and writes the file whole or not at all. The
// archive is not read again: its pixels were checked when they were read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/io/input_file.h"

namespace window {

class Dialogs;

// The dialog's texts. Qt shows kPictureFilter as it is; Windows lists it
// with kPicturePattern.
inline constexpr const char* kSavePictureTitle = "Сохранить как PNG";
inline constexpr const char* kPictureFilter = "PNG (*.png)";
inline constexpr const char* kPicturePattern = "*.png";
// Added to a typed name that has no extension.
inline constexpr const char* kPictureExtension = "png";

// The name the dialog proposes for the entry captioned `caption`: its last
// part after any '/' or '\' (a caption may hold either, and the dialog would
// take it for folders), with ".png" in place of its extension (from the last
// dot on, unless that dot begins the name) or added where it has none; each
// control character or invalid byte as '_', as are '?' (which no Windows
// file name holds).
std::string PngName(const std::string& caption);

// Asks for the file with Dialogs::savePicture, proposing PngName(caption),
// and writes there the bytes `encodePng` makes, whole or not at all
// (lod::io::OutputFile), never over the file `archive`. Nothing when the
// dialog is cancelled. Raises what the encoder or the file raises, memory
// that runs out as lod::EOutOfMemory.
void SavePicture(Dialogs& dialogs, const std::string& caption, const lod::io::FileId& archive,
                 const std::function<std::vector<unsigned char>()>& encodePng);

}  // namespace window
