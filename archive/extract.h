// Writing one catalog entry out as a file of its own.
#pragma once

#include <string>
#include <string_view>

#include "catalog.h"

namespace lod {

// True for the names that could leave the destination folder, which are never
// written: those holding '/', '\' or ':', and "." and "..". Tested on the
// stored bytes.
bool IsRefusedName(std::string_view name);

// Writes entry `Rec` of the archive at `ArchivePath` into `Folder` (which ends
// in a path separator) under the entry's name decoded to UTF-8, or under
// `OutName` when that is given. With `Unpack`, an entry whose data after its
// 48-byte header is a zlib stream starting 78 9C is written inflated and
// without that header; every other entry is written byte for byte.
//
// Returns without doing anything for a refused name. Every failure raises
// EInOutError, EOutOfMemory or EZDecompressionError, and leaves the output
// name as it was: the file is written whole or not at all. An existing file
// without write permission, a folder, and the archive itself are never
// replaced.
void SaveLODEntry(const TLODCatRec& Rec, const std::string& Folder, const std::string& ArchivePath,
                  bool Unpack, const std::string& OutName = {});

// Reads entry `Rec` as SaveLODEntry would, inflating it where SaveLODEntry
// would unpack it, and writes nothing. Raises what SaveLODEntry would raise
// for the archive's side of the work.
void TestLODEntry(const TLODCatRec& Rec, const std::string& ArchivePath, bool Unpack);

}  // namespace lod
