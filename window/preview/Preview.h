// Looking at an entry before saving it: its content read as a save would read
// it, but always inflated when packed and cut at kPreviewLimit, with what it
// is shown as and the line that says how it was read. A face shows a Preview
// in a window of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/io/input_file.h"
#include "window/preview/PreviewKind.h"

namespace window {

// The most of an entry's content that is read for a look at it. Inflating
// stops there, and the rest is neither read nor checked.
inline constexpr std::size_t kPreviewLimit = 64u * 1024 * 1024;

// The content of one entry.
struct EntryContent {
  std::vector<unsigned char> bytes;  // the first at most kPreviewLimit bytes
  bool packed = false;               // inflated from a zlib stream
  std::uint64_t storedSize = 0;      // the entry's size in the archive
  // True when the content goes on past `bytes`: the rest was not read, and a
  // packed entry's stream not checked.
  bool cut = false;
  // A packed entry whose stream the inflater refused: zlib's text ("data
  // error"); `bytes` then hold the entry as stored, its header included.
  std::string error;
};

// Reads entry `rec` of the archive at `archivePath`, opened anew as every
// save opens it: a packed entry (78 9C after its 48-byte header) inflated
// whatever the unpack switch says, any other entry as stored, keeping at most
// `limit` bytes. Raises what a save would raise for the archive's side, an
// archive that is no longer `loaded` included (EInOutError kArchiveChanged),
// except a refused stream, which is kept in `error`.
EntryContent ReadEntryContent(const lod::TLODCatRec& rec, const std::string& archivePath,
                              const lod::io::FileVersion* loaded,
                              std::size_t limit = kPreviewLimit);

// The line under the view: stored and inflated sizes, and a cut or a refused
// stream.
std::string PreviewStatus(const EntryContent& content);

// The window title for the row whose caption is `caption`.
std::string PreviewTitle(const std::string& caption);

// Everything a face needs to show one entry.
struct Preview {
  std::string title;  // "Просмотр - NAME"
  std::string caption;  // the row's, as the list shows it
  EntryContent content;
  Classification kind;
  std::string status;
};

// Reads and classifies entry `rec` for the row captioned `caption`.
Preview MakePreview(const lod::TLODCatRec& rec, const std::string& caption,
                    const std::string& archivePath, const lod::io::FileVersion* loaded);

}  // namespace window
