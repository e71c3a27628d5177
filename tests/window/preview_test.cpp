// Looking at an entry: the command through the scripted view, the content as
// read (packed, stored, cut, refused, changed), what it is shown as, the PCX
// decoder, and the text and hex rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "tests/support/archive_changes.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "tests/support/zlib_bomb.h"
#include "window/MainWindow.h"
#include "window/preview/DecodeNeed.h"
#include "window/preview/Pcx.h"
#include "window/preview/Preview.h"
#include "window/preview/PreviewKind.h"
#include "window/preview/PreviewRows.h"

using lodtest::LodBuilder;
using lodtest::TempDir;
using windowtest::WriteArchive;
using Log = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

const std::string kSelectOne = "message:Нужно выделить из списка один файл.";

// The scripted view, keeping every preview it was asked to show.
class PreviewView : public ScriptedView {
 public:
  void showPreview(window::Preview&& p) override { previews.push_back(std::move(p)); }
  std::vector<window::Preview> previews;
};

class PreviewCommandTest : public ::testing::Test {
 protected:
  PreviewCommandTest() { lod::LODCat.clear(); }
  ~PreviewCommandTest() override { lod::LODCat.clear(); }
  void opened(const std::string& path) {
    dialogs.openAnswers.push_back(path);
    window.openFile();
    dialogs.log.clear();
  }

  TempDir dir;
  PreviewView view;
  ScriptedDialogs dialogs;
  window::MainWindow window{view, dialogs};
};

TEST_F(PreviewCommandTest, NeedsExactlyOneRow) {
  opened(WriteArchive(dir, windowtest::ThreeEntries()));
  for (const std::vector<std::size_t>& selected :
       {std::vector<std::size_t>{}, std::vector<std::size_t>{0, 2}}) {
    view.selected = selected;
    window.preview();
    EXPECT_EQ(dialogs.log, Log{kSelectOne});
    EXPECT_TRUE(view.previews.empty());
    dialogs.log.clear();
  }
  // No archive at all: nothing is selected either.
  lod::LODCat.clear();
  view.rows.clear();
  view.selected.clear();
  window.preview();
  EXPECT_EQ(dialogs.log, Log{kSelectOne});
}

TEST_F(PreviewCommandTest, InflatesAPackedEntryWhateverTheUnpackSwitch) {
  opened(WriteArchive(dir, windowtest::ThreeEntries()));
  for (const bool unpack : {false, true}) {
    view.unpackOn = unpack;
    view.selected = {1};
    window.preview();
  }
  ASSERT_EQ(view.previews.size(), 2u);
  for (const window::Preview& p : view.previews) {
    EXPECT_EQ(p.title, "Просмотр - sprite.bmp");
    EXPECT_EQ(ToString(p.content.bytes), "the inflated picture");
    EXPECT_TRUE(p.content.packed);
    EXPECT_FALSE(p.content.cut);
    EXPECT_EQ(p.kind.kind, window::ContentKind::kText);
    const std::size_t stored = lodtest::Packed("the inflated picture").size();
    EXPECT_EQ(p.status,
              "Упакован: " + std::to_string(stored) + " байт, распакован: 20 байт.");
  }
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(PreviewCommandTest, TitleIsTheRowsCaption) {
  opened(WriteArchive(dir, windowtest::ThreeEntries()));
  // What the user typed over the name, and a Cyrillic name.
  view.rows[0] = "renamed.txt";
  view.selected = {0};
  window.preview();
  view.selected = {2};
  window.preview();
  ASSERT_EQ(view.previews.size(), 2u);
  EXPECT_EQ(view.previews[0].title, "Просмотр - renamed.txt");
  EXPECT_EQ(ToString(view.previews[0].content.bytes), "plain text");
  EXPECT_EQ(view.previews[0].status, "Не упакован: 10 байт.");
  EXPECT_EQ(view.previews[1].title, "Просмотр - Привет.txt");
  // A title carries no control character: an escape sequence or a line end
  // in a name is shown with '?'.
  view.rows[1] = "a\x1b]0;x\x07\nb";
  view.selected = {1};
  window.preview();
  ASSERT_EQ(view.previews.size(), 3u);
  EXPECT_EQ(view.previews[2].title, "Просмотр - a?]0;x??b");
}

TEST_F(PreviewCommandTest, RefusedStreamShowsItsText) {
  std::string bad = lodtest::Packed("some content here");
  bad[bad.size() - 1] ^= 1;  // the Adler-32
  opened(WriteArchive(dir, LodBuilder().Add("bad.bin", bad)));
  view.selected = {0};
  window.preview();
  ASSERT_EQ(view.previews.size(), 1u);
  const window::Preview& p = view.previews[0];
  EXPECT_EQ(p.content.error, "data error");
  // The entry as stored, its header included, shown as hex.
  EXPECT_EQ(ToString(p.content.bytes), bad);
  EXPECT_EQ(p.kind.kind, window::ContentKind::kHex);
  EXPECT_EQ(p.status, "Упакован: " + std::to_string(bad.size()) +
                          " байт; распаковать не удалось: data error.");
  EXPECT_TRUE(dialogs.log.empty());
}

TEST_F(PreviewCommandTest, ChangedOrMissingArchiveShowsTheErrorBox) {
  const std::string path = WriteArchive(dir, windowtest::ThreeEntries());
  struct Case {
    const char* what;
    void (*change)(const std::string&);
    const char* error;
  };
  const Case cases[] = {
      {"another file at the path",
       [](const std::string& p) {
         lodtest::ReplaceByRename(p, LodBuilder().Add("x", "y").Build() + std::string(64, '\0'));
       },
       "error:Зорвик LOD файлов|Archive changed while it was read."},
      {"no file", [](const std::string& p) { std::filesystem::remove(p); },
       "error:Зорвик LOD файлов|File not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened(WriteArchive(dir, windowtest::ThreeEntries()));
    c.change(path);
    view.selected = {0};
    window.preview();
    EXPECT_EQ(dialogs.log, Log{c.error});
    EXPECT_TRUE(view.previews.empty());
  }
}

TEST_F(PreviewCommandTest, ArchiveWrittenToWhileTheEntryIsReadShowsTheErrorBox) {
  const std::string path = WriteArchive(dir, windowtest::ThreeEntries());
  opened(path);
  const lodtest::ReadHookScope hook([&](lod::testing::ReadPoint point, std::uint32_t) {
    if (point == lod::testing::ReadPoint::kEntryRead) lodtest::LaterModificationTime(path);
  });
  view.selected = {1};
  window.preview();
  EXPECT_EQ(dialogs.log, Log{"error:Зорвик LOD файлов|Archive changed while it was read."});
  EXPECT_TRUE(view.previews.empty());
}

// ---- the content as read ----

class EntryContentTest : public ::testing::Test {
 protected:
  window::EntryContent read(const std::string& data, std::size_t limit = window::kPreviewLimit) {
    const std::string path = WriteArchive(dir, LodBuilder().Add("e", data));
    lod::LODCat.clear();
    struct : lod::TLODLoadEvents {
    } quiet;
    lod::LoadLOD(path, quiet);
    return window::ReadEntryContent(lod::LODCat.at(0), path, nullptr, limit);
  }
  ~EntryContentTest() override { lod::LODCat.clear(); }
  TempDir dir;
};

TEST_F(EntryContentTest, StoredEntryIsCutAtTheLimit) {
  struct Case {
    std::size_t size;
    bool cut;
  };
  for (const Case c : {Case{0, false}, Case{99, false}, Case{100, false}, Case{101, true},
                       Case{5000, true}}) {
    SCOPED_TRACE(c.size);
    std::string data(c.size, 'a');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    const window::EntryContent content = read(data, 100);
    EXPECT_FALSE(content.packed);
    EXPECT_EQ(content.cut, c.cut);
    EXPECT_EQ(ToString(content.bytes), data.substr(0, 100));
    EXPECT_EQ(content.storedSize, c.size);
  }
  EXPECT_EQ(window::PreviewStatus(read(std::string(5000, 'a'), 100)),
            "Не упакован: 5000 байт; показаны первые 100 байт, остальное не прочитано и не "
            "проверено.");
}

TEST_F(EntryContentTest, DecompressionBombStopsAtSixtyFourMebibytes) {
  // A gibibyte of zeros in a megabyte, its checksum wrong: never reached.
  const std::string packed = std::string(48, 'H') + lodtest::ZerosBomb(1024);
  const window::EntryContent content = read(packed);
  EXPECT_TRUE(content.packed);
  EXPECT_TRUE(content.cut);
  EXPECT_TRUE(content.error.empty());
  EXPECT_EQ(content.bytes.size(), window::kPreviewLimit);
  EXPECT_LE(content.bytes.capacity(), 2 * window::kPreviewLimit);
  EXPECT_EQ(window::PreviewStatus(content),
            "Упакован: " + std::to_string(packed.size()) +
                " байт, распакован: больше 67108864 байт; показаны первые 64 МиБ, остальное не "
                "прочитано и не проверено.");
}

TEST_F(EntryContentTest, PackedEntryThatFitsIsCheckedWhole) {
  std::string text;
  for (int i = 0; text.size() < 1000000; ++i) text += std::to_string(i * 7919 % 100003) + " ";
  std::string packed = lodtest::Packed(text);
  window::EntryContent content = read(packed, text.size());
  EXPECT_FALSE(content.cut);
  EXPECT_EQ(ToString(content.bytes), text);
  // A bad checksum is found when the content fits, exactly or not.
  packed.back() ^= 1;
  for (const std::size_t limit : {text.size(), text.size() + 1}) {
    content = read(packed, limit);
    EXPECT_EQ(content.error, "data error");
    EXPECT_FALSE(content.cut);
    EXPECT_EQ(ToString(content.bytes), packed);  // as stored
  }
  // A stream refused at its first block, its stored bytes past the limit:
  // the first of them are shown, and the line says so.
  std::string early = packed;
  early[48 + 2] = '\xff';  // block type 3
  content = read(early, 100);
  EXPECT_EQ(content.error, "data error");
  EXPECT_TRUE(content.cut);
  EXPECT_EQ(ToString(content.bytes), early.substr(0, 100));
  EXPECT_EQ(window::PreviewStatus(content),
            "Упакован: " + std::to_string(early.size()) +
                " байт; распаковать не удалось: data error; показаны первые 100 байт, остальное "
                "не прочитано и не проверено.");
  // Cut well before the end, the checksum is never reached.
  content = read(packed, 300000);
  EXPECT_TRUE(content.cut);
  EXPECT_TRUE(content.error.empty());
  EXPECT_EQ(ToString(content.bytes), text.substr(0, 300000));
}

TEST_F(EntryContentTest, SmallPackedContentHoldsNoRoomBeyondItself) {
  // Room for the whole limit is taken before inflating; a small entry, as
  // most are, gives it back, so that looks left open hold little.
  const std::string text(5000, 'x');
  const window::EntryContent content = read(lodtest::Packed(text));
  EXPECT_TRUE(content.packed);
  EXPECT_EQ(ToString(content.bytes), text);
  EXPECT_LT(content.bytes.capacity(), 2 * text.size());
}

TEST_F(EntryContentTest, EntryPastTheArchivesEndFails) {
  const std::string path = WriteArchive(dir, LodBuilder().Add("e", "data"));
  lod::TLODCatRec rec{"e", 1u << 30, 10};
  try {
    window::ReadEntryContent(rec, path, nullptr);
    FAIL() << "no failure";
  } catch (const lod::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, lod::kReadBeyondEnd);
  }
}

// ---- what it is shown as ----

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  lodtest::PutU32(s, 0, v);
  return s;
}
std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::string Png(std::uint32_t w, std::uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) +
         std::string(5, '\0');
}
std::string Bmp(std::uint32_t w, std::uint32_t h) {
  return "BM" + std::string(12, '\0') + Le32(40) + Le32(w) + Le32(h) + std::string(30, '\0');
}
std::string Jpeg(std::uint16_t w, std::uint16_t h) {
  const std::string app0 = std::string("\xff\xe0\x00\x04\x00\x00", 6);
  std::string sof = std::string("\xff\xc0\x00\x11\x08", 5);
  sof += {static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8),
          static_cast<char>(w)};
  return std::string("\xff\xd8", 2) + app0 + sof + std::string(12, '\0');
}
std::string Gif(std::uint16_t w, std::uint16_t h) {
  std::string s = "GIF89a" + std::string(7, '\0');
  lodtest::PutU16(s, 6, w);
  lodtest::PutU16(s, 8, h);
  return s;
}
// An icon of one 32x32 entry whose image is `image`.
std::string Ico(const std::string& image) {
  std::string s = std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0');
  s[6] = 32;
  s[7] = 32;
  lodtest::PutU32(s, 6 + 8, static_cast<std::uint32_t>(image.size()));
  lodtest::PutU32(s, 6 + 12, 22);
  return s + image;
}

// A PCX file: header, then the RLE of `scan` (the scan lines' bytes, plane
// after plane), then for one plane the palette.
std::string Pcx(std::uint16_t w, std::uint16_t h, unsigned planes, std::uint16_t bytesPerLine,
                const Bytes& scan, bool palette = true) {
  std::string s(128, '\0');
  s[0] = 0x0a;
  s[1] = 5;
  s[2] = 1;
  s[3] = 8;
  lodtest::PutU16(s, 8, static_cast<std::uint16_t>(w - 1));
  lodtest::PutU16(s, 10, static_cast<std::uint16_t>(h - 1));
  s[65] = static_cast<char>(planes);
  lodtest::PutU16(s, 66, bytesPerLine);
  // Runs that go on from one line into the next, as some writers make them.
  for (std::size_t i = 0; i < scan.size();) {
    std::size_t n = 1;
    while (i + n < scan.size() && scan[i + n] == scan[i] && n < 63) ++n;
    if (n > 1 || scan[i] >= 0xc0) s += static_cast<char>(0xc0 | n);
    s += static_cast<char>(scan[i]);
    i += n;
  }
  if (planes == 1 && palette) {
    s += '\x0c';
    for (int i = 0; i < 256; ++i) s += {static_cast<char>(i), static_cast<char>(255 - i), '\x10'};
  }
  return s;
}

TEST(ClassifyTest, Kinds) {
  using window::ContentKind;
  using window::ImageFormat;
  struct Case {
    const char* what;
    std::string content;
    ContentKind kind;
    ImageFormat format;
    std::uint32_t width, height;
  };
  const std::string big = "\xff\xfe";  // no text
  const Case cases[] = {
      {"bmp", Bmp(640, 480), ContentKind::kImage, ImageFormat::kBmp, 640, 480},
      {"bmp stored top first", Bmp(10, static_cast<std::uint32_t>(-20)), ContentKind::kImage,
       ImageFormat::kBmp, 10, 20},
      {"png", Png(16, 16), ContentKind::kImage, ImageFormat::kPng, 16, 16},
      {"jpeg", Jpeg(800, 600), ContentKind::kImage, ImageFormat::kJpeg, 800, 600},
      {"gif", Gif(3, 4), ContentKind::kImage, ImageFormat::kGif, 3, 4},
      {"ico", Ico(std::string(40, '\0')), ContentKind::kImage, ImageFormat::kIco, 32, 32},
      {"ico holding a png", Ico(Png(200, 100)), ContentKind::kImage, ImageFormat::kIco, 200, 100},
      {"pcx", Pcx(2, 2, 1, 2, {1, 2, 3, 4}), ContentKind::kImage, ImageFormat::kPcx, 2, 2},
      // 8192 x 8192 x 4 is exactly the limit.
      {"png at the limit", Png(8192, 8192), ContentKind::kImage, ImageFormat::kPng, 8192, 8192},
      {"png past the limit", Png(8192, 8193), ContentKind::kHex, ImageFormat::kNone, 0, 0},
      {"bmp past the limit", Bmp(65536, 65536), ContentKind::kHex, ImageFormat::kNone, 0, 0},
      {"gif past the limit", Gif(65535, 65535), ContentKind::kHex, ImageFormat::kNone, 0, 0},
      {"ico holding a huge png", Ico(Png(100000, 100000)), ContentKind::kHex, ImageFormat::kNone,
       0, 0},
      {"pcx past the limit", Pcx(65535, 65535, 3, 65535, {}), ContentKind::kHex,
       ImageFormat::kNone, 0, 0},
      {"png of no pixels", Png(0, 10), ContentKind::kHex, ImageFormat::kNone, 0, 0},
      {"png cut in its header", Png(16, 16).substr(0, 20), ContentKind::kHex, ImageFormat::kNone,
       0, 0},
      // Markers without a length are stepped over, not read as a segment.
      {"jpeg with lone markers before its frame",
       std::string("\xff\xd8\xff\xd0\xff\x01", 6) + Jpeg(800, 600).substr(2),
       ContentKind::kImage, ImageFormat::kJpeg, 800, 600},
      {"jpeg past the limit after a lone marker",
       std::string("\xff\xd8\xff\xd7", 4) + Jpeg(8193, 8192).substr(2), ContentKind::kHex,
       ImageFormat::kNone, 0, 0},
      {"jpeg without a frame", std::string("\xff\xd8\xff\xd9\0", 5), ContentKind::kHex,
       ImageFormat::kNone, 0, 0},
      {"pcx of 4 bits", Pcx(2, 2, 1, 2, {}).replace(3, 1, "\x04"), ContentKind::kHex,
       ImageFormat::kNone, 0, 0},
      {"empty", "", ContentKind::kText, ImageFormat::kNone, 0, 0},
      {"utf-8", "Привет,\tмир\r\n", ContentKind::kText, ImageFormat::kNone, 0, 0},
      {"nul", std::string("a\0b", 3), ContentKind::kHex, ImageFormat::kNone, 0, 0},
      // Not UTF-8, but code page 1251 text.
      {"overlong", "\xc0\xaf", ContentKind::kText, ImageFormat::kNone, 0, 0},
      {"surrogate", "\xed\xa0\x80", ContentKind::kText, ImageFormat::kNone, 0, 0},
      {"c1 control", "\xc2\x85", ContentKind::kText, ImageFormat::kNone, 0, 0},  // CP1251 "В…"
      {"escape", "a\x1b[0m", ContentKind::kHex, ImageFormat::kNone, 0, 0},
      {"binary", big + std::string("\x01\x02", 2), ContentKind::kHex, ImageFormat::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const window::Classification k = window::Classify(ToBytes(c.content));
    EXPECT_EQ(k.kind, c.kind);
    EXPECT_EQ(k.format, c.format);
    if (c.kind == ContentKind::kImage) {
      EXPECT_EQ(k.width, c.width);
      EXPECT_EQ(k.height, c.height);
    }
  }
}

// ---- what decoding a picture takes ----

// A PNG header of `depth` bits a channel and colour `type`.
std::string PngOf(std::uint32_t w, std::uint32_t h, char depth, char type) {
  return Png(w, h).replace(24, 2, std::string{depth, type});
}
// A bitmap of `bits` a pixel, compressed as `compression` says (1: RLE8).
std::string BmpOf(std::uint32_t w, std::uint32_t h, std::uint16_t bits, std::uint32_t compression) {
  std::string s = Bmp(w, h);
  lodtest::PutU16(s, 28, bits);
  lodtest::PutU32(s, 30, compression);
  return s;
}
// A JPEG whose frame (`marker`: C0 baseline, C2 progressive) has a
// component for each of `sampling`'s bytes (horizontal << 4 | vertical).
std::string JpegOf(std::uint16_t w, std::uint16_t h, char marker, const std::string& sampling) {
  std::string sof = std::string("\xff", 1) + marker;
  const std::size_t length = 8 + 3 * sampling.size();
  sof += {static_cast<char>(length >> 8), static_cast<char>(length), 8,
          static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8),
          static_cast<char>(w), static_cast<char>(sampling.size())};
  for (std::size_t i = 0; i < sampling.size(); ++i)
    sof += {static_cast<char>(i + 1), sampling[i], 0};
  return std::string("\xff\xd8", 2) + sof + std::string("\xff\xd9", 2);
}

// A GIF of `w` x `h` whose every one of `frames` frames fills it, after a
// colour table of two and an extension.
std::string GifOf(std::uint16_t w, std::uint16_t h, int frames) {
  std::string s = Gif(w, h).substr(0, 10) + std::string("\x80\0\0", 3) + std::string(6, '\x7f');
  s += std::string("\x21\xf9\x04\0\0\0\0\0", 8);
  for (int i = 0; i < frames; ++i) {
    std::string descriptor = std::string("\x2c", 1) + std::string(8, '\0') + std::string(1, '\0');
    lodtest::PutU16(descriptor, 5, w);
    lodtest::PutU16(descriptor, 7, h);
    s += descriptor + std::string("\x02\x02\x4c\x01\0", 5);
  }
  return s + "\x3b";
}

TEST(DecodeNeedTest, FromTheHeader) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* what;
    std::string content;
    std::uint64_t rows, frame;  // the bytes through kRowsIntoImage, kFrameThenConvert
  };
  const std::string yuv420("\x22\x11\x11", 3);
  const Case cases[] = {
      // 8 bytes a pixel where the pixels stay deep; with WIC, the frame at
      // its own depth and a band of it converted, besides the 4-byte pixels.
      {"png 8192 x 8192, rgba of 16 bits", PngOf(8192, 8192, 16, 6), 512 * kMiB,
       (256 + 512 + 16) * kMiB},
      {"png 8192 x 8192, rgba of 8 bits", PngOf(8192, 8192, 8, 6), 256 * kMiB,
       (256 + 256 + 8) * kMiB},
      {"png 4096 x 4096, rgba of 16 bits", PngOf(4096, 4096, 16, 6), 128 * kMiB,
       (64 + 128 + 8) * kMiB},
      {"png 1024 x 1024, grey", PngOf(1024, 1024, 8, 0), 4 * kMiB, 5 * kMiB + 256 * 1024},
      {"png 1000 x 1, palette of 1 bit", PngOf(1000, 1, 1, 3), 4000, 4000 + 128 + 128},
      // The icon's own 32-bit copy of its image comes on top.
      {"icon holding a png 8192 x 8192 of 16 bits", Ico(PngOf(8192, 8192, 16, 6)),
       (512 + 256) * kMiB, (256 + 512 + 16 + 256) * kMiB},
      // Runs are expanded to 32 bits in WIC's frame.
      {"bmp 8192 x 8192, rle8", BmpOf(8192, 8192, 8, 1), 256 * kMiB, (256 + 256 + 8) * kMiB},
      {"bmp 8192 x 8192, 8 bits", BmpOf(8192, 8192, 8, 0), 256 * kMiB, (256 + 64 + 2) * kMiB},
      {"bmp 3 x 2, 24 bits", BmpOf(3, 2, 24, 0), 24, 24 + 12 * 2 + 12 * 2},
      {"jpeg 8192 x 8192, baseline 4:2:0", JpegOf(8192, 8192, '\xc0', yuv420), 256 * kMiB,
       (256 + 192 + 6) * kMiB},
      // Coefficients of a progressive one: 2 bytes a sample of each component.
      {"jpeg 8192 x 8192, progressive 4:2:0", JpegOf(8192, 8192, '\xc2', yuv420),
       (256 + 192) * kMiB, (256 + 192 + 6 + 192) * kMiB},
      {"jpeg 8192 x 8192, progressive grey", JpegOf(8192, 8192, '\xc2', "\x11"),
       (256 + 128) * kMiB, (256 + 64 + 2 + 128) * kMiB},
      // Blocks rounded up to whole units of sampling: 17 x 9 pixels of luma
      // sampled 2 x 2 are 4 x 2 blocks, chroma 2 x 1.
      {"jpeg 17 x 9, progressive 4:2:0", JpegOf(17, 9, '\xc2', yuv420),
       17 * 9 * 4 + (8 + 2 + 2) * 128, 17 * 9 * 4 + 2 * 9 * 52 + (8 + 2 + 2) * 128},
      // Components whose sampling cannot be read count as full.
      {"jpeg 64 x 64, progressive, sampling unreadable",
       JpegOf(64, 64, '\xc2', std::string(2, '\0')), 64 * 64 * 4 + 2 * 64 * 128,
       64 * 64 * 4 + 2 * 64 * 64 * 2 + 2 * 64 * 128},
      // WIC holds every frame of a GIF; Qt reads the first.
      {"gif 4096 x 4096, one frame", GifOf(4096, 4096, 1), 64 * kMiB, (64 + 16 + 1) * kMiB},
      {"gif 4096 x 4096, twenty frames", GifOf(4096, 4096, 20), 64 * kMiB,
       (64 + 20 * 16 + 1) * kMiB},
      // Our own decoder writes straight into the shown pixels.
      {"pcx 8192 x 8192", Pcx(8192, 8192, 3, 8192, {}), 256 * kMiB, 256 * kMiB},
      {"text", "not a picture", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const window::Classification k = window::Classify(ToBytes(c.content));
    EXPECT_EQ(window::DecodeBytes(k, window::kRowsIntoImage), c.rows);
    EXPECT_EQ(window::DecodeBytes(k, window::kFrameThenConvert), c.frame);
    EXPECT_EQ(window::FitsDecodeBound(k, window::kRowsIntoImage),
              c.rows > 0 && c.rows <= window::kMaxImageBytes);
    EXPECT_EQ(window::FitsDecodeBound(k, window::kFrameThenConvert),
              c.frame > 0 && c.frame <= window::kMaxImageBytes);
  }
}

// The depths read from headers, which the need is reckoned from.
TEST(DecodeNeedTest, DepthsFromHeaders) {
  EXPECT_EQ(window::Classify(ToBytes(PngOf(2, 2, 16, 6))).depth.bitsPerPixel, 64u);
  EXPECT_EQ(window::Classify(ToBytes(PngOf(2, 2, 8, 2))).depth.bitsPerPixel, 24u);
  EXPECT_EQ(window::Classify(ToBytes(PngOf(2, 2, 16, 4))).depth.bitsPerPixel, 32u);
  EXPECT_TRUE(window::Classify(ToBytes(BmpOf(2, 2, 4, 2))).depth.rle);  // RLE4
  EXPECT_FALSE(window::Classify(ToBytes(BmpOf(2, 2, 32, 3))).depth.rle);  // bit fields
  const window::ImageDepth cmyk =
      window::Classify(ToBytes(JpegOf(16, 16, '\xc0', std::string(4, '\x11')))).depth;
  EXPECT_EQ(cmyk.bitsPerPixel, 32u);
  EXPECT_FALSE(cmyk.progressive);
  for (const char marker : {'\xc2', '\xc6', '\xca', '\xce'})
    EXPECT_TRUE(window::Classify(ToBytes(JpegOf(16, 16, marker, "\x11"))).depth.progressive);
}

TEST(ClassifyTest, TextEncodings) {
  using window::TextEncoding;
  EXPECT_EQ(window::Classify(ToBytes("Привет")).encoding, TextEncoding::kUtf8);
  // "Привет" in code page 1251 is not UTF-8.
  for (const char* notUtf8 : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc2\x85"})
    EXPECT_EQ(window::Classify(ToBytes(notUtf8)).encoding, TextEncoding::kCp1251) << notUtf8;
  const window::Classification cp = window::Classify(ToBytes("\xcf\xf0\xe8\xe2\xe5\xf2"));
  EXPECT_EQ(cp.kind, window::ContentKind::kText);
  EXPECT_EQ(cp.encoding, TextEncoding::kCp1251);
  // A character cut at the end is text only when the content was cut there.
  const Bytes cutShort = ToBytes("Приве\xd1");
  EXPECT_EQ(window::Classify(cutShort, true).encoding, TextEncoding::kUtf8);
  EXPECT_EQ(window::Classify(cutShort, false).encoding, TextEncoding::kCp1251);
}

// ---- PCX ----

TEST(PcxTest, DecodesEightBitsWithPalette) {
  // 3 x 2 in lines of 4 bytes; the fourth byte of each is padding.
  const Bytes scan = {0, 1, 0xc5, 9, 255, 255, 255, 9};
  std::string error;
  const auto image = window::DecodePcx(ToBytes(Pcx(3, 2, 1, 4, scan)), &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  const auto colour = [](unsigned i) { return 0xff000000u | i << 16 | (255 - i) << 8 | 0x10; };
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{colour(0), colour(1), colour(0xc5),
                                                        colour(255), colour(255), colour(255)}));
}

TEST(PcxTest, DecodesTwentyFourBitsInPlanes) {
  // 2 x 1: red plane, green plane, blue plane.
  const Bytes scan = {0x10, 0x20, 0x30, 0x40, 0x50, 0xe0};
  const auto image = window::DecodePcx(ToBytes(Pcx(2, 1, 3, 2, scan)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0xff103050, 0xff2040e0}));
}

TEST(PcxTest, RefusesHostileFiles) {
  const std::string good = Pcx(4, 4, 1, 4, Bytes(16, 7));
  struct Case {
    const char* what;
    std::string file;
    const char* error;
  };
  std::string badMarker = good;
  badMarker[badMarker.size() - 769] = 0;
  std::string narrowLines = good;
  lodtest::PutU16(narrowLines, 66, 3);
  std::string backwards = good;
  lodtest::PutU16(backwards, 4, 10);  // xmin past xmax
  // A header that claims 65535 lines of 3 x 65535 bytes over a few bytes of
  // data: refused before anything is allocated.
  const std::string huge = Pcx(8192, 8192, 3, 65535, {1, 2, 3});
  const std::string tooLarge = Pcx(8192, 8193, 1, 8192, {});
  const Case cases[] = {
      {"no palette marker", badMarker, "no 256-colour palette"},
      {"no palette", Pcx(4, 4, 1, 4, Bytes(16, 7), false), "no 256-colour palette"},
      {"lines narrower than the image", narrowLines, "not a PCX image of 8 bits a plane in 1 or 3 planes"},
      {"window backwards", backwards, "not a PCX image of 8 bits a plane in 1 or 3 planes"},
      {"data far too short", huge, "image data cut short"},
      {"more pixels than allowed", tooLarge, "image too large"},
      {"a run with no value", Pcx(1, 1, 3, 1, {}) + "\x01\xc5", "run cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(window::DecodePcx(ToBytes(c.file), &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(PcxTest, EveryTruncationIsRefused) {
  // Every prefix of a 24-bit file, and of an 8-bit one's data before its
  // palette, is refused cleanly.
  Bytes scan;
  for (int i = 0; i < 3 * 6 * 5; ++i) scan.push_back(static_cast<unsigned char>(i / 4 * 37));
  const std::string file = Pcx(5, 5, 3, 6, scan);
  for (std::size_t n = 0; n < file.size(); ++n)
    EXPECT_FALSE(window::DecodePcx(ToBytes(file.substr(0, n)))) << n;
  EXPECT_TRUE(window::DecodePcx(ToBytes(file)));

  const std::string eight = Pcx(5, 5, 1, 6, Bytes(scan.begin(), scan.begin() + 30));
  const std::size_t data = eight.size() - 769;
  for (std::size_t n = 128; n < data; ++n)
    EXPECT_FALSE(window::DecodePcx(ToBytes(eight.substr(0, n) + eight.substr(data)))) << n;
  EXPECT_TRUE(window::DecodePcx(ToBytes(eight)));
}

// ---- rows ----

std::vector<std::string> AllRows(const window::TextRows& rows) {
  std::vector<std::string> all;
  for (std::size_t i = 0; i < rows.rowCount(); ++i) all.push_back(rows.row(i));
  return all;
}

TEST(TextRowsTest, Lines) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one line", "abc", {"abc"}},
      {"line ends", "a\nb\r\nc\n", {"a", "b", "c"}},
      {"empty lines", "\n\n", {"", ""}},
      {"a last line without its end", "a\n\nb", {"a", "", "b"}},
      {"tabs", "a\tb\n\tc\nПри\tx", {"a       b", "        c", "При     x"}},
      {"lone carriage return and form feed", "a\rb\fc", {"a b c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = ToBytes(c.text);
    EXPECT_EQ(AllRows(window::TextRows(bytes, window::TextEncoding::kUtf8)), c.rows);
  }
}

TEST(TextRowsTest, LongLinesGoOnBetweenCharacters) {
  constexpr std::size_t kMax = window::TextRows::kMaxRowBytes;
  // One ASCII byte, then two-byte letters: the cut falls inside a letter and
  // moves back before it.
  std::string line = "a";
  while (line.size() < 2 * kMax + 10) line += "Ж";
  const Bytes bytes = ToBytes(line + "\n" + std::string(kMax, 'x') + "\nend");
  const std::vector<std::string> rows =
      AllRows(window::TextRows(bytes, window::TextEncoding::kUtf8));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].size(), kMax - 1);
  EXPECT_EQ(rows[0] + rows[1] + rows[2], line);
  EXPECT_EQ(rows[3], std::string(kMax, 'x'));  // a full row and its line end
  EXPECT_EQ(rows[4], "end");
  // A full row ended by "\r\n" is one row too, not a row and an empty one.
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CRLF" : "LF");
    const Bytes full = ToBytes(std::string(kMax, 'a') + end + "b" + end);
    EXPECT_EQ(AllRows(window::TextRows(full, window::TextEncoding::kUtf8)),
              (std::vector<std::string>{std::string(kMax, 'a'), "b"}));
  }
  EXPECT_EQ(window::TextRows(bytes, window::TextEncoding::kUtf8).widestRowColumns(), kMax);
  const Bytes tabs = ToBytes("ab\r\nabcd\n\tx");
  EXPECT_EQ(window::TextRows(tabs, window::TextEncoding::kUtf8).widestRowColumns(), 9u);
}

TEST(TextRowsTest, RowsInAnyOrderAgreeWithRowsInOrder) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += std::string(i % 7, 'a' + i % 26) + std::to_string(i) + "\n";
  const Bytes bytes = ToBytes(text);
  const window::TextRows rows(bytes, window::TextEncoding::kUtf8);
  ASSERT_EQ(rows.rowCount(), 1000u);
  const std::vector<std::string> inOrder = AllRows(rows);
  for (std::size_t i : {999u, 0u, 64u, 63u, 128u, 500u, 499u, 501u, 3u})
    EXPECT_EQ(rows.row(i), inOrder[i]) << i;
  EXPECT_EQ(inOrder[130], std::string(130 % 7, 'a' + 130 % 26) + "130");
}

TEST(TextRowsTest, CodePage1251) {
  const Bytes bytes = ToBytes("\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xd0\xe9");
  EXPECT_EQ(AllRows(window::TextRows(bytes, window::TextEncoding::kCp1251)),
            (std::vector<std::string>{"Привет", "Рй"}));
}

TEST(HexRowsTest, Rows) {
  const Bytes bytes = ToBytes(std::string("LOD\0\x01\x7f\x98\xcf\xf0\xe8\xe2 abcde", 17) + "xy");
  const window::HexRows rows(bytes);
  ASSERT_EQ(rows.rowCount(), 2u);
  EXPECT_EQ(rows.row(0),
            "00000000  4C 4F 44 00 01 7F 98 CF  F0 E8 E2 20 61 62 63 64  LOD....Прив abcd");
  EXPECT_EQ(rows.row(1), "00000010  65 78 79" + std::string(42, ' ') + "exy");
  EXPECT_EQ(window::HexRows({}).rowCount(), 0u);
}

}  // namespace
