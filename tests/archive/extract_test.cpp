#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/io/names.h"
#include "tests/archive/extract_fixture.h"

namespace fs = std::filesystem;
using lod::LODCat;
using lodtest::Deflate;
using lodtest::ExtractTest;
using lodtest::FilesIn;
using lodtest::kText;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;
using lodtest::TempDir;
using lodtest::WriteFile;

namespace {

TEST_F(ExtractTest, RawEntriesAreWrittenByteForByte) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  Open(LodBuilder().Add("bytes.bin", binary).Add("packed.raw", Packed(kText)).Build());
  Save(0, true);
  EXPECT_EQ(ReadFile(out / "bytes.bin"), binary);
  Save(1, false);  // unpack off: header and stream as stored
  EXPECT_EQ(ReadFile(out / "packed.raw"), Packed(kText));
}

TEST_F(ExtractTest, PackedEntryIsInflatedWithoutHeaderOrTrailingBytes) {
  const std::string content(300000, 'q');
  Open(LodBuilder()
           .Add("a.txt", Packed(kText) + "trailing junk")
           .Add("big.bin", Packed(content))
           .Add("empty.txt", Packed(""))
           .Build());
  for (std::size_t i = 0; i < 3; ++i) Save(i, true);
  EXPECT_EQ(ReadFile(out / "a.txt"), kText);
  EXPECT_EQ(ReadFile(out / "big.bin"), content);
  EXPECT_EQ(ReadFile(out / "empty.txt"), "");
}

TEST_F(ExtractTest, OnlyTheHeader789CUnpacks) {
  // Other zlib headers (fastest, best) and non-zlib data are copied raw.
  const std::string fast = std::string(48, 'h') + Deflate(kText, 1);
  const std::string best = std::string(48, 'h') + Deflate(kText, 9);
  ASSERT_EQ(fast.substr(48, 2), "\x78\x01");
  ASSERT_EQ(best.substr(48, 2), "\x78\xDA");
  Open(LodBuilder().Add("fast", fast).Add("best", best).Add("text", std::string(60, 't')).Build());
  for (std::size_t i = 0; i < 3; ++i) Save(i, true);
  EXPECT_EQ(ReadFile(out / "fast"), fast);
  EXPECT_EQ(ReadFile(out / "best"), best);
  EXPECT_EQ(ReadFile(out / "text"), std::string(60, 't'));
}

TEST_F(ExtractTest, SizeZeroGivesAnEmptyFile) {
  Open(LodBuilder().Add("zero", "").Add("pad", std::string(60, 'p')).Build());
  Save(0, true);
  EXPECT_EQ(ReadFile(out / "zero"), "");
}

// Less than 50 bytes before the archive's end there is no room for the two
// test bytes, so no stream can start there: a complete entry is copied raw,
// with the switch on or off. Only an entry whose own bytes run past the end
// fails.
TEST_F(ExtractTest, EntryNearTheArchivesEndIsCopiedRawWhenItsDataIsThere) {
  struct Case {
    const char* what;
    std::string data;                      // the archive's last bytes
    std::optional<std::uint32_t> size;     // claimed, when not the data's
    std::string written;                   // empty with `failure`
    std::string failure;
  };
  const std::string streamStart = std::string(48, 'h') + "\x78";  // only one test byte
  const Case cases[] = {
      {"49 bytes", std::string(49, 's'), {}, std::string(49, 's'), ""},
      {"one test byte", streamStart, {}, streamStart, ""},
      {"48 bytes", std::string(48, 'h'), {}, std::string(48, 'h'), ""},
      {"1 byte", "x", {}, "x", ""},
      {"empty, at the very end", "", {}, "", ""},
      {"data cut short", std::string(30, 'c'), 40u, "", "Read beyond end of file"},
      {"packed, cut in its header", std::string(40, 'h'), 60u, "", "Read beyond end of file"},
  };
  for (const Case& c : cases) {
    for (const bool unpack : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (unpack ? ", unpack" : ", raw"));
      TempDir dest;
      Open(LodBuilder()
               .Add("first", Packed(kText))
               .Add(LodBuilder::Record{"last", c.data, {}, c.size})
               .Build());
      lod::SaveLODEntry(LODCat[0], dest.folder(), archive, unpack);
      EXPECT_EQ(Failure([&] { lod::SaveLODEntry(LODCat[1], dest.folder(), archive, unpack); }), c.failure);
      EXPECT_EQ(Failure([&] { lod::TestLODEntry(LODCat[1], archive, unpack); }), c.failure);
      if (c.failure.empty()) {
        EXPECT_EQ(ReadFile(dest / "last"), c.written);
      } else {
        EXPECT_EQ(FilesIn(dest.path()), std::vector<std::string>{"first"});
      }
    }
  }
}

TEST_F(ExtractTest, SmallEntryBeforeAStreamIsCopiedRaw) {
  // A 10-byte entry followed by 78 9C: no stream fits in it, so it is raw.
  std::string tiny = "0123456789";
  std::string filler = std::string(38, 'f') + "\x78\x9C" + std::string(20, 'g');
  Open(LodBuilder().Add("tiny", tiny).Add("filler", filler).Build());
  Save(0, true);
  EXPECT_EQ(ReadFile(out / "tiny"), tiny);
}

// Small entries are read in one call, larger ones in pieces: on both sides of
// that size, raw and packed, the output is the same, and so is the failure of
// an entry whose bytes or packed test run past the end. Each entry is the
// archive's last, so the end of the file lies right after it.
TEST_F(ExtractTest, EntriesOnBothSidesOfTheOneReadSizeAtTheEndOfTheArchive) {
  const auto raw = [](std::size_t size) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s.push_back(static_cast<char>(i * 7 + i / 251));
    return s;
  };
  // A packed entry padded with bytes after its stream to `size` bytes in all.
  const auto packed = [](std::size_t size) {
    std::string s = Packed(kText);
    s.resize(size, 'j');
    return s;
  };
  struct Case {
    std::string stored;
    std::string unpacked;  // what unpacking writes (too near the end for a stream: as stored)
  };
  const Case cases[] = {
      {raw(1), raw(1)},       {raw(49), raw(49)},      {raw(50), raw(50)},
      {raw(4095), raw(4095)}, {raw(4096), raw(4096)}, {raw(4097), raw(4097)},
      {raw(70000), raw(70000)}, {Packed(kText), kText}, {packed(4096), kText},
      {packed(4097), kText},  {packed(70000), kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    Open(LodBuilder().Add("first", "1").Add("entry", c.stored).Build());
    for (const bool unpack : {true, false}) {
      SCOPED_TRACE(unpack);
      fs::remove(out / "entry");
      if (c.unpacked.empty()) {
        EXPECT_EQ(Failure([&] { Save(1, unpack); }), "Read beyond end of file");
        EXPECT_TRUE(OutFiles().empty());
        continue;
      }
      Save(1, unpack);
      EXPECT_TRUE(ReadFile(out / "entry") == (unpack ? c.unpacked : c.stored));
    }
  }
}

TEST_F(ExtractTest, StreamsThatEndEarlyGiveBufferError) {
  const std::string stream = Deflate(std::string(5000, 'x') + kText);
  LodBuilder b;
  b.Add("cut", std::string(48, 'h') + stream.substr(0, stream.size() / 2));
  b.Add("hdronly", std::string(48, 'h'));  // followed by the 78 9C of the next
  b.Add("next", stream);
  b.Add("oneb", std::string(48, 'h') + "\x78");
  b.Add("last", "\x9C" + std::string(60, 'z'));
  Open(b.Build());
  WriteFile(out / "cut", "precious");
  for (const std::size_t i : {0, 1, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Failure([&] { Save(i, true); }), "buffer error");
  }
  EXPECT_EQ(ReadFile(out / "cut"), "precious");
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"cut"});
}

TEST_F(ExtractTest, BadDataOrChecksumGivesDataError) {
  std::string badAdler = Packed(kText);
  badAdler.back() ^= 0x01;
  std::string badData = Packed(kText);
  badData[51] = '\xFF';
  Open(LodBuilder().Add("adler", badAdler).Add("data", badData).Build());
  EXPECT_EQ(Failure([&] { Save(0, true); }), "data error");
  EXPECT_EQ(Failure([&] { Save(1, true); }), "data error");
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(ExtractTest, ExistingLongerFileIsReplacedWhole) {
  Open(LodBuilder().Add("f.txt", Packed("new")).Build());
  WriteFile(out / "f.txt", std::string(10000, 'o'));
  Save(0, true);
  EXPECT_EQ(ReadFile(out / "f.txt"), "new");
}

TEST_F(ExtractTest, NamesThatCouldLeaveTheFolderWriteNothingAnywhere) {
  // The destination is a folder two levels down, so that "..", "../..",
  // absolute and drive-like names all have somewhere to escape to.
  const fs::path dest = out / "a" / "b";
  fs::create_directories(dest);
  const std::vector<std::string> names = {
      ".", "..", "../escaped", "../../escaped", "..\\escaped", "/escaped",
      (out / "escaped").string(), "sub/escaped", "\\escaped", "C:escaped",
      "C:\\escaped", "escaped:stream", "./escaped", "a/../escaped", "../", "/", ":", "sub/",
  };
  LodBuilder b;
  for (const std::string& name : names) b.Add(LodBuilder::Record{name, std::string(60, 'x'), {}, {}});
  Open(b.Build());
  for (std::size_t i = 0; i < LODCat.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Names longer than the 16-byte field run on into the record's numbers;
    // what matters is that the stored bytes are refused whatever they are.
    ASSERT_TRUE(lod::IsRefusedName(LODCat[i].Name));
    for (const bool unpack : {false, true})
      EXPECT_EQ(Failure([&] { lod::SaveLODEntry(LODCat[i], (dest / "").string(), archive, unpack); }), "");
  }
  for (const auto& e : fs::recursive_directory_iterator(out.path()))
    EXPECT_TRUE(e.is_directory()) << "written: " << e.path();
  EXPECT_FALSE(fs::exists("/escaped"));
  EXPECT_EQ(FilesIn(src.path()).size(), 1u);  // the archive alone
  for (const char* name : {"...", ".hidden", "..x", " "}) EXPECT_FALSE(lod::IsRefusedName(name)) << name;
}

TEST(WindowsNames, DevicesAndTrailingDotsOrSpacesAreReserved) {
  for (const std::string& name : lodtest::kReservedOnWindows)
    EXPECT_TRUE(lod::io::IsReservedOnWindows(name)) << name;
  for (const char* name : {"COM\xC2\xB9", "lpt\xC2\xB3.txt", "COM0", "LPT0.a", "Con .txt"})
    EXPECT_TRUE(lod::io::IsReservedOnWindows(name)) << name;
  for (const char* name : {"", "CONSOLE", "CON1", "xCON", "COM", "COM10", "LPT", "COMx.txt",
                           "COM\xC2\xB4", "NUL_.txt", ".CON", "a.CON", "con_", " CON", ".hidden",
                           "a.b", "\xCF\xF0\xE8.txt"})
    EXPECT_FALSE(lod::io::IsReservedOnWindows(name)) << name;
}

TEST_F(ExtractTest, EmptyNameIsTheFolderItselfAndFails) {
  Open(LodBuilder().Add("", std::string(60, 'e')).Build());
  EXPECT_EQ(Failure([&] { Save(0, true); }), "File access denied");
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(ExtractTest, MissingArchiveAndMissingFolders) {
  Open(LodBuilder().Add("x", std::string(60, 'x')).Build());
  const lod::TLODCatRec rec = LODCat[0];
  EXPECT_EQ(Failure([&] { lod::SaveLODEntry(rec, out.folder(), (src / "gone.lod").string(), true); }),
            "File not found");
  EXPECT_EQ(Failure([&] {
              lod::SaveLODEntry(rec, out.folder(), (src / "no" / "gone.lod").string(), true);
            }),
            "Invalid filename");
  EXPECT_EQ(Failure([&] { lod::SaveLODEntry(rec, (out / "no" / "").string(), archive, true); }),
            "Invalid filename");
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(ExtractTest, OutputThatIsTheArchiveIsRefused) {
  Open(LodBuilder().Add("game.lod", std::string(60, 'g')).Build());
  const std::string before = ReadFile(archive);
  for (const std::string& folder : {src.folder(), (src.path() / "." / "").string()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(Failure([&] { lod::SaveLODEntry(LODCat[0], folder, archive, false); }),
              "Output file is the archive being read");
  }
  EXPECT_EQ(ReadFile(archive), before);
}

TEST_F(ExtractTest, CyrillicNamesBecomeUtf8FileNames) {
  Open(LodBuilder().Add("\xD4\xE0\xE9\xEB.txt", std::string(60, 'c')).Add("\x98", std::string(60, 'd')).Build());
  Save(0, false);
  Save(1, false);
  // u8 literals: a path made from a narrow string is not read as UTF-8 everywhere.
  EXPECT_EQ(ReadFile(out.path() / u8"Файл.txt"), std::string(60, 'c'));
  EXPECT_EQ(ReadFile(out.path() / u8"\u0098"), std::string(60, 'd'));
}

TEST_F(ExtractTest, OptionalOutputNameIsUsedInsteadOfTheEntryName) {
  Open(LodBuilder().Add("orig.txt", Packed(kText)).Add("..", std::string(60, 'r')).Build());
  lod::SaveLODEntry(LODCat[0], out.folder(), archive, true, "chosen.txt");
  lod::SaveLODEntry(LODCat[1], out.folder(), archive, true, "chosen2.txt");  // still refused
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"chosen.txt"});
  EXPECT_EQ(ReadFile(out / "chosen.txt"), kText);
}

TEST_F(ExtractTest, HugeClaimedSizeFailsBeforeTakingMemory) {
  // Records that claim 4 GiB each: a clear message before any memory is
  // taken, raw or unpacked (the packed test bytes are there), nothing written.
  LodBuilder huge;
  for (int i = 0; i < 1000; ++i) huge.Add(LodBuilder::Record{"h" + std::to_string(i), "", 0, 0xFFFFFFFFu});
  Open(huge.Build() + std::string(48, 'H') + "\x78\x9C" + std::string(64, '\0'));
  for (const auto& rec : LODCat) {
    for (const bool unpack : {false, true}) {
      ASSERT_EQ(Failure([&] { lod::SaveLODEntry(rec, out.folder(), archive, unpack); }), "Read beyond end of file");
      ASSERT_EQ(Failure([&] { lod::TestLODEntry(rec, archive, unpack); }), "Read beyond end of file");
    }
  }
  EXPECT_TRUE(OutFiles().empty());
}

TEST_F(ExtractTest, PositionsAbove2GiBAreReached) {
  // A sparse archive whose entry lies past 3 GiB.
  const std::uint32_t at = 0xC0000000u;
  LodBuilder b;
  b.Add(LodBuilder::Record{"far.txt", "", at - 288, 0u, std::string(8, '\0')});
  std::string head = b.Build();
  const std::string payload = Packed(kText);
  lodtest::PutU32(head, 288 + 20, static_cast<std::uint32_t>(payload.size()));
  WriteFile(archive, head);
  fs::resize_file(archive, at);
  {
    std::ofstream f(archive, std::ios::binary | std::ios::app);
    f << payload;
  }
  lod::TLODLoadEvents quiet;
  ASSERT_TRUE(lod::LoadLOD(archive, quiet));
  ASSERT_EQ(LODCat[0].Position, at);
  Save(0, true);
  EXPECT_EQ(ReadFile(out / "far.txt"), kText);
}

// Entries many pieces long, raw and packed, in a sparse archive: every byte
// must arrive once and in order across the pieces, and a stream that goes
// bad after several pieces have been written still leaves nothing.
TEST_F(ExtractTest, EntriesOfManyPiecesInASparseArchive) {
  constexpr std::uint32_t kRawAt = 0x90000000u;  // past 2 GiB
  constexpr std::uint32_t kRawSize = (40u << 20) + 3;  // mostly a hole in the file
  std::string content;  // compresses poorly, so its stream spans many reads too
  for (std::uint32_t i = 0; content.size() < (3u << 20) + 5; ++i)
    content += std::to_string(i * 2654435761u) + (i % 7 ? "," : "\n");
  const std::string packed = Packed(content);
  ASSERT_GT(packed.size(), 1u << 20);
  std::string badAdler = packed;
  badAdler.back() ^= 1;
  const std::string cut = packed.substr(0, packed.size() - 1000);
  const std::uint32_t packedAt = kRawAt + kRawSize;
  const std::uint32_t badAt = packedAt + static_cast<std::uint32_t>(packed.size());
  const std::uint32_t cutAt = badAt + static_cast<std::uint32_t>(badAdler.size());
  const std::uint32_t end = cutAt + static_cast<std::uint32_t>(cut.size());

  LodBuilder b;
  b.Add(LodBuilder::Record{"raw.bin", "", kRawAt - 288, kRawSize});
  b.Add(LodBuilder::Record{"packed.txt", "", packedAt - 288, static_cast<std::uint32_t>(packed.size())});
  b.Add(LodBuilder::Record{"adler.txt", "", badAt - 288, static_cast<std::uint32_t>(badAdler.size())});
  b.Add(LodBuilder::Record{"cut.txt", "", cutAt - 288, static_cast<std::uint32_t>(cut.size())});
  WriteFile(archive, b.Build());
  fs::resize_file(archive, end + 64);
  // Marks in the raw entry's hole: at its ends and around every 256 KiB.
  std::vector<std::pair<std::uint64_t, char>> marks = {{0, 'A'}, {kRawSize - 1, 'Z'}};
  for (std::uint64_t at = 256 * 1024; at < kRawSize; at += 256 * 1024)
    for (const std::uint64_t near : {at - 1, at, at + 1}) marks.push_back({near, static_cast<char>('a' + near % 26)});
  {
    std::fstream f(archive, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, c] : marks) f.seekp(kRawAt + offset).put(c);
    f.seekp(packedAt).write(packed.data(), packed.size());
    f.write(badAdler.data(), badAdler.size());
    f.write(cut.data(), cut.size());
  }
  lod::TLODLoadEvents quiet;
  ASSERT_TRUE(lod::LoadLOD(archive, quiet));

  Save(0, true);
  const std::string raw = ReadFile(out / "raw.bin");
  ASSERT_EQ(raw.size(), kRawSize);
  std::string expected(kRawSize, '\0');
  for (const auto& [offset, c] : marks) expected[offset] = c;
  EXPECT_TRUE(raw == expected);
  Save(1, true);
  EXPECT_TRUE(ReadFile(out / "packed.txt") == content);
  Save(1, false);
  EXPECT_TRUE(ReadFile(out / "packed.txt") == packed);

  WriteFile(out / "adler.txt", "old");
  EXPECT_EQ(Failure([&] { Save(2, true); }), "data error");
  EXPECT_EQ(Failure([&] { Save(3, true); }), "buffer error");
  EXPECT_EQ(ReadFile(out / "adler.txt"), "old");
  EXPECT_EQ(OutFiles(), (std::vector<std::string>{"adler.txt", "packed.txt", "raw.bin"}));
}

TEST_F(ExtractTest, PathsLongerThan259CharactersWork) {
  fs::path deep = out.path();
  for (int i = 0; i < 4; ++i) deep /= std::string(80, static_cast<char>('a' + i));
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 300u);
  const std::string longArchive = (deep / "deep.lod").string();
  WriteFile(longArchive, LodBuilder().Add("entry.txt", Packed(kText)).Build());
  lod::TLODLoadEvents quiet;
  ASSERT_TRUE(lod::LoadLOD(longArchive, quiet));
  lod::SaveLODEntry(LODCat[0], (deep / "").string(), longArchive, true);
  EXPECT_EQ(ReadFile(deep / "entry.txt"), kText);
}

// Writes `bytes` over the archive at `offset`, in place.
void Overwrite(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.flush());
}

// An archive written to after it was opened and before an entry's read ended:
// the entry's bytes may be of neither version, so the entry fails with a
// message of its own and nothing is written, also where the old modification
// time was put back but the size tells. (A rewrite that keeps both is the
// one change the check cannot see.)
TEST_F(ExtractTest, AnArchiveWrittenToAfterItWasOpenedFailsTheEntry) {
  const std::string a(100, 'a'), b(100, 'b');
  const std::string bytes = LodBuilder().Add("a.txt", a).Add("b.txt", b).Build();
  const std::uint64_t bAt = bytes.rfind(b);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"same size, new bytes and time",
       [&] {
         const auto then = fs::last_write_time(archive);
         Overwrite(archive, bAt, std::string(100, 'c'));
         fs::last_write_time(archive, then + std::chrono::seconds(10));
       }},
      {"grown, old time put back",
       [&] {
         const auto then = fs::last_write_time(archive);
         Overwrite(archive, bytes.size(), "more");
         fs::last_write_time(archive, then);
       }},
      {"cut after the entry, old time put back",
       [&] {
         const auto then = fs::last_write_time(archive);
         fs::resize_file(archive, bytes.size() - 10);
         fs::last_write_time(archive, then);
       }},
  };
  const std::string changed = "Archive changed while it was read";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool unpack : {true, false}) {
      Open(bytes);
      const lod::ArchiveReader reader(archive);
      c.change();
      // Entry a is intact in every version: only the change fails it.
      EXPECT_EQ(Failure([&] { lod::PrepareLODEntry(reader, LODCat[0], out.folder(), unpack); }), changed);
      EXPECT_EQ(Failure([&] {
                  lod::ReadLODEntry(reader, LODCat[0], unpack, [](const unsigned char*, std::size_t) {});
                }),
                changed);
      EXPECT_TRUE(OutFiles().empty());
      // Opened anew, the archive as it now is reads as usual.
      const lod::ArchiveReader again(archive);
      std::optional<lod::PreparedEntry> entry = lod::PrepareLODEntry(again, LODCat[0], out.folder(), unpack);
      entry->Commit();
      EXPECT_EQ(ReadFile(out / "a.txt"), a);
      fs::remove(out / "a.txt");
    }
  }
}

TEST_F(ExtractTest, TestEntryChecksWithoutWriting) {
  std::string bad = Packed(kText);
  bad.back() ^= 1;
  Open(LodBuilder().Add("good", Packed(kText)).Add("bad", bad).Build());
  EXPECT_NO_THROW(lod::TestLODEntry(LODCat[0], archive, true));
  EXPECT_EQ(Failure([&] { lod::TestLODEntry(LODCat[1], archive, true); }), "data error");
  EXPECT_NO_THROW(lod::TestLODEntry(LODCat[1], archive, false));
  EXPECT_TRUE(OutFiles().empty());
}

}  // namespace
