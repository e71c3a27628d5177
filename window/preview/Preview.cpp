#include "window/preview/Preview.h"

#include <algorithm>
#include <new>
#include <utility>

#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/extract.h"
#include "window/preview/PreviewForm.h"

namespace window {

namespace {

// Packed content of at least this many bytes keeps the room taken for it.
constexpr std::size_t kKeepRoomFrom = 1024 * 1024;

// Thrown from the sink to stop a read at the limit; never leaves this file.
struct LimitReached {};

// "64 МиБ" for the limit, its size in bytes otherwise.
std::string LimitText(std::size_t limit) {
  using namespace previewform;
  if (limit % (1024 * 1024) == 0) return std::to_string(limit / (1024 * 1024)) + kMebibytes;
  return std::to_string(limit) + kBytes;
}

}  // namespace

EntryContent ReadEntryContent(const lod::TLODCatRec& rec, const std::string& archivePath,
                              const lod::io::FileVersion* loaded, std::size_t limit) {
  EntryContent content;
  content.storedSize = rec.Size;
  const lod::ArchiveReader archive(archivePath, loaded);
  content.packed = lod::IsPackedEntry(archive, rec);
  // A stored entry's size is known. A packed one's is not, and growing a
  // buffer of megabytes step by step takes fresh memory and a copy at every
  // step (under wine most of a look at a 10 MiB picture): room for the whole
  // limit is taken at once instead, as address space that only what is
  // written to fills; where even that is refused, the buffer grows as it can.
  try {
    content.bytes.reserve(content.packed ? limit
                                         : static_cast<std::size_t>(std::min<std::uint64_t>(rec.Size, limit)));
  } catch (const std::bad_alloc&) {
    if (!content.packed) throw;
  }
  std::vector<unsigned char>& bytes = content.bytes;
  const auto keep = [&](const unsigned char* data, std::size_t n) {
    const std::size_t room = limit - bytes.size();
    bytes.insert(bytes.end(), data, data + std::min(n, room));
    // Content that fits exactly is still read to its end, so that a packed
    // stream is checked whole.
    if (n > room) throw LimitReached{};
  };
  try {
    lod::ReadLODEntry(archive, rec, content.packed, keep);
  } catch (const LimitReached&) {
    // The read checked the archive for a change before this came out.
    content.cut = true;
  } catch (const lod::EZDecompressionError& e) {
    // What the inflater refused is shown as it is stored, header and all,
    // so the bytes that would not inflate can be looked at.
    content.error = e.what();
    content.bytes.clear();
    content.cut = false;
    try {
      lod::ReadLODEntry(archive, rec, /*unpack=*/false, keep);
    } catch (const LimitReached&) {
      content.cut = true;
    }
  }
  // Small content (and a refused stream's none) gives the rest of the room
  // back; copying it costs little. Large content keeps it: a copy would cost
  // what the room saved.
  if (content.packed && content.bytes.size() < kKeepRoomFrom) content.bytes.shrink_to_fit();
  return content;
}

std::string PreviewStatus(const EntryContent& c) {
  using namespace previewform;
  const std::string stored = std::to_string(c.storedSize) + kBytes;
  std::string text = !c.error.empty() ? kPacked + stored + kRefused + c.error
                     : c.packed ? kPacked + stored + kInflated + (c.cut ? kMoreThan : "") +
                                      std::to_string(c.bytes.size()) + kBytes
                                : kNotPacked + stored;
  if (c.cut) text += kCutAt + LimitText(c.bytes.size()) + kRestUnread;
  return text + ".";
}

std::string PreviewTitle(const std::string& caption) {
  return previewform::kTitle + lod::Printable(caption);
}

Preview MakePreview(const lod::TLODCatRec& rec, const std::string& caption,
                    const std::string& archivePath, const lod::io::FileVersion* loaded) {
  return lod::GuardMemory([&] {
    Preview p;
    p.title = PreviewTitle(caption);
    p.caption = caption;
    p.content = ReadEntryContent(rec, archivePath, loaded);
    // A stream that would not inflate is shown as stored, as hex (what a
    // Classification says when it says nothing else).
    p.kind = p.content.error.empty() ? Classify(p.content.bytes, p.content.cut) : Classification{};
    p.status = PreviewStatus(p.content);
    return p;
  });
}

}  // namespace window
