// The program's own texts that both front ends show: one place for each.
#pragma once

namespace lod::texts {

// A load found no file at the path.
inline constexpr char kFileNotFound[] = "Файл не найден.";
// A load found a file that does not start with the archive signature.
inline constexpr char kNotLOD[] = "Файл не соответствует формату LOD";

}  // namespace lod::texts
