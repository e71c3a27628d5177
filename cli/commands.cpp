#include "commands.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "catalog.h"
#include "codepage.h"
#include "errors.h"
#include "extract.h"

namespace zorvik::cli {
namespace {

using lod::LODCat;
using lod::LODCount;

// The window's own messages for the two loads that find no archive.
constexpr const char* kMissingText = "Файл не найден.";
constexpr const char* kNotLodText = "Файл не соответствует формату LOD";

// Tells which of the two failed loads it was.
class LoadOutcome final : public lod::TLODLoadEvents {
 public:
  void OnMissing() override { missing = true; }
  bool missing = false;
};

// Loads the catalog of `archive` into LODCat. On failure writes the message
// the window would show and returns false.
bool Load(const std::string& archive, std::ostream& err) {
  LoadOutcome outcome;
  try {
    if (lod::LoadLOD(archive, outcome)) return true;
  } catch (const std::exception& e) {
    WriteError(err, lod::ErrorBoxText(e));
    return false;
  }
  WriteError(err, outcome.missing ? kMissingText : kNotLodText);
  return false;
}

// Columns on screen of text made by Printable: one per code point.
std::size_t Width(const std::string& printable) {
  std::size_t n = 0;
  for (const unsigned char c : printable) n += (c & 0xC0) != 0x80;
  return n;
}

// The first `limit` code points of printable text.
std::string Shorten(const std::string& printable, std::size_t limit) {
  std::size_t points = 0;
  for (std::size_t i = 0; i < printable.size(); ++i) {
    if ((static_cast<unsigned char>(printable[i]) & 0xC0) != 0x80 && points++ == limit)
      return printable.substr(0, i);
  }
  return printable;
}

std::string Entries(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

void WriteTable(std::ostream& out) {
  struct Row {
    std::string index, name, position, size;
  };
  Row header{"Index", "Name", "Position", "Size"};
  std::vector<Row> rows;
  rows.reserve(LODCat.size());
  for (std::size_t i = 0; i < LODCat.size(); ++i) {
    const lod::TLODCatRec& rec = LODCat[i];
    rows.push_back({std::to_string(i), Printable(lod::Cp1251ToUtf8(rec.Name)),
                    std::to_string(rec.Position), std::to_string(rec.Size)});
  }
  std::size_t w[4] = {header.index.size(), header.name.size(), header.position.size(),
                      header.size.size()};
  for (const Row& r : rows) {
    w[0] = std::max(w[0], r.index.size());
    w[1] = std::max(w[1], Width(r.name));
    w[2] = std::max(w[2], r.position.size());
    w[3] = std::max(w[3], r.size.size());
  }
  // Numbers to the right, the name to the left, as a person reads them.
  const auto write = [&](const Row& r) {
    out << std::string(w[0] - r.index.size(), ' ') << r.index << "  " << r.name
        << std::string(w[1] - Width(r.name), ' ') << "  "
        << std::string(w[2] - r.position.size(), ' ') << r.position << "  "
        << std::string(w[3] - r.size.size(), ' ') << r.size << '\n';
  };
  write(header);
  for (const Row& r : rows) write(r);
}

// One object, written entry by entry so that a large catalog never needs a
// second copy in memory. Every value goes through the JSON library; bytes that
// are not UTF-8 (an archive path can hold any) become U+FFFD instead of
// stopping the writer.
void WriteJson(const std::string& archive, std::ostream& out) {
  using nlohmann::json;
  const auto dump = [](const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  out << "{\n  \"archive\": " << dump(archive) << ",\n  \"count\": " << LODCount
      << ",\n  \"entries\": [";
  for (std::size_t i = 0; i < LODCat.size(); ++i) {
    const lod::TLODCatRec& rec = LODCat[i];
    out << (i == 0 ? "\n    " : ",\n    ")
        << dump(json{{"index", i},
                     {"name", lod::Cp1251ToUtf8(rec.Name)},
                     {"position", rec.Position},
                     {"size", rec.Size}});
  }
  out << (LODCat.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

// The progress line of extract: rewritten in place on a terminal, at most ten
// times a second so that small entries do not wait for the screen.
class Progress {
 public:
  Progress(std::ostream& err, bool enabled, std::size_t total)
      : err_(err), enabled_(enabled), total_(total) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(std::size_t done, const std::string& name) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    err_ << "\r\033[K[" << done + 1 << '/' << total_ << "] " << Shorten(Printable(name), 60)
         << std::flush;
    shown_ = true;
  }
  // Before any other text on the same stream, and at the end.
  void Clear() {
    if (!shown_) return;
    err_ << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool enabled_;
  std::size_t total_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The indices of the entries to write, in catalog order; false after writing
// an error for every name that matches no entry.
bool Choose(const std::vector<std::string>& names, std::ostream& err,
            std::vector<std::size_t>& chosen) {
  if (names.empty()) {
    for (std::size_t i = 0; i < LODCat.size(); ++i) chosen.push_back(i);
    return true;
  }
  const std::set<std::string> wanted(names.begin(), names.end());
  std::set<std::string> found;
  for (std::size_t i = 0; i < LODCat.size(); ++i) {
    std::string name = lod::Cp1251ToUtf8(LODCat[i].Name);
    if (wanted.count(name) == 0) continue;
    chosen.push_back(i);
    found.insert(std::move(name));
  }
  bool allFound = true;
  std::set<std::string> reported;
  for (const std::string& name : names) {
    if (found.count(name) != 0 || !reported.insert(name).second) continue;
    WriteError(err, "no entry named '" + Printable(name) + "'");
    allFound = false;
  }
  return allFound;
}

}  // namespace

void WriteError(std::ostream& err, const std::string& message) {
  err << kProgramName << ": " << message << '\n' << std::flush;
}

std::string Printable(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = byte(i);
    // Length of the sequence that starts here, and the least code point it may hold.
    std::size_t len = 1;
    char32_t cp = c, least = 0;
    if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07, least = 0x10000;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F, least = 0x800;
    else if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F, least = 0x80;
    else if (c >= 0x80) len = 0;  // a stray continuation byte or an invalid lead
    bool valid = len != 0 && i + len <= utf8.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    valid = valid && cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    // C0 controls, DEL and C1 controls (0x98 of code page 1251 decodes to one).
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
      out += '?';
    else
      out.append(utf8, i, len);
    i += len;
  }
  return out;
}

int RunList(const ListArgs& args, Output& io) {
  if (!Load(args.archive, io.err)) return kFailure;
  if (args.json)
    WriteJson(args.archive, io.out);
  else
    WriteTable(io.out);
  return kSuccess;
}

int RunExtract(const ExtractArgs& args, Output& io) {
  if (!Load(args.archive, io.err)) return kFailure;
  std::vector<std::size_t> chosen;
  if (!Choose(args.names, io.err, chosen)) return kFailure;

  const std::string dir = args.folder.empty() ? "." : args.folder;
  std::error_code ec;
  // The folder is UTF-8 on every system; a path made from a plain string
  // would be read in the system's code page on Windows.
  std::filesystem::create_directories(std::filesystem::path(std::u8string(dir.begin(), dir.end())), ec);
  if (ec) {
    WriteError(io.err, "cannot create folder '" + Printable(dir) + "': " + ec.message());
    return kFailure;
  }
  const std::string folder = dir.back() == '/' ? dir : dir + '/';

  std::size_t failures = 0;
  Progress progress(io.err, io.progress, chosen.size());
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const lod::TLODCatRec& rec = LODCat[chosen[k]];
    const std::string name = lod::Cp1251ToUtf8(rec.Name);
    progress.Show(k, name);
    if (lod::IsRefusedName(rec.Name)) {
      progress.Clear();
      WriteError(io.err, "warning: '" + Printable(name) + "' skipped: the name could leave the folder");
      continue;
    }
    try {
      lod::SaveLODEntry(rec, folder, args.archive, !args.raw);
    } catch (const std::exception& e) {
      progress.Clear();
      WriteError(io.err, Printable(name) + ": " + lod::ErrorBoxText(e));
      ++failures;
      if (!args.keepGoing) return kFailure;
    }
  }
  progress.Clear();
  if (failures == 0) return kSuccess;
  WriteError(io.err, std::to_string(failures) + " of " + Entries(chosen.size()) + " failed");
  return kFailure;
}

int RunTest(const TestArgs& args, Output& io) {
  if (!Load(args.archive, io.err)) return kFailure;
  std::size_t failures = 0;
  for (const lod::TLODCatRec& rec : LODCat) {
    try {
      lod::TestLODEntry(rec, args.archive, true);
    } catch (const std::exception& e) {
      io.out << Printable(lod::Cp1251ToUtf8(rec.Name)) << ": " << lod::ErrorBoxText(e) << '\n';
      ++failures;
    }
  }
  io.out << Entries(LODCat.size()) << " tested, " << failures << " failed\n";
  return failures == 0 ? kSuccess : kFailure;
}

}  // namespace zorvik::cli
