// The on-disk layout of a LOD archive: one place for every offset and size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/bytes.h"

namespace lod {

// Header.
inline constexpr unsigned char kSignature[4] = {'L', 'O', 'D', 0};
inline constexpr std::uint64_t kCountOffset = 284;    // u16, little-endian
inline constexpr std::uint64_t kCatalogOffset = 288;  // first record

// One catalog record.
inline constexpr std::size_t kNameFieldSize = 16;
inline constexpr std::size_t kPositionFieldSize = 4;  // u32, from kCatalogOffset
inline constexpr std::size_t kSizeFieldSize = 4;      // u32
inline constexpr std::size_t kUnusedFieldSize = 8;
inline constexpr std::size_t kRecordSize = 32;
inline constexpr std::size_t kPositionOffsetInRecord = kNameFieldSize;
inline constexpr std::size_t kSizeOffsetInRecord = kPositionOffsetInRecord + kPositionFieldSize;
static_assert(kNameFieldSize + kPositionFieldSize + kSizeFieldSize + kUnusedFieldSize ==
              kRecordSize);

// A packed entry: a header we skip, then a zlib stream starting 78 9C.
inline constexpr std::uint32_t kPackedHeaderSize = 48;
inline constexpr unsigned char kPackedMagic[2] = {0x78, 0x9C};

// A name field may lack its zero byte and run on into the following bytes.
// Names are cut here: no file system takes a component this long, so the cut
// never changes which file an entry could be written to, and a catalog whose
// names all run on for megabytes still loads in bounded memory and time.
inline constexpr std::size_t kMaxNameLength = 1024;

}  // namespace lod
