// What a screen reader hears of a preview: a picture's name from its header,
// the pane's name, and rows located as one text without making it whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "window/preview/PreviewKind.h"
#include "window/preview/ScreenReader.h"

namespace {

std::string Le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
std::string Be(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// Headers only: what the name is read from.
std::string Png(std::uint32_t w, std::uint32_t h, char depth, char colourType) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be(13, 4) + "IHDR" + Be(w, 4) + Be(h, 4) + depth +
         colourType + std::string(3, '\0');
}
std::string Bmp(std::int32_t w, std::int32_t h, std::uint16_t bits) {
  return "BM" + std::string(12, '\0') + Le(40, 4) + Le(static_cast<std::uint32_t>(w), 4) +
         Le(static_cast<std::uint32_t>(h), 4) + Le(1, 2) + Le(bits, 2) + std::string(24, '\0');
}
std::string Jpeg(std::uint16_t w, std::uint16_t h, char components) {
  std::string sof = std::string("\xff\xc0", 2) + Be(8 + 3 * components, 2) + '\x08' + Be(h, 2) + Be(w, 2) +
                    components;
  for (char c = 0; c < components; ++c) sof += std::string{static_cast<char>(c + 1), '\x11', '\0'};
  return std::string("\xff\xd8", 2) + sof + std::string(8, '\0');
}
std::string Gif(std::uint16_t w, std::uint16_t h) { return "GIF89a" + Le(w, 2) + Le(h, 2) + std::string(3, '\0'); }
// One directory entry of 48 x 48 at 32 bits, its image a bitmap header.
std::string Ico() {
  std::string s = std::string("\0\0\1\0\1\0", 6) + '\x30' + '\x30' + std::string(4, '\0') + Le(32, 2) +
                  Le(40, 4) + Le(22, 4);
  return s + Le(40, 4) + Le(48, 4) + Le(96, 4) + Le(1, 2) + Le(32, 2) + std::string(24, '\0');
}
std::string Pcx(std::uint16_t w, std::uint16_t h, char planes) {
  std::string s(128, '\0');
  s[0] = 0x0a, s[1] = 5, s[2] = 1, s[3] = 8;
  s.replace(8, 4, Le(w - 1u, 2) + Le(h - 1u, 2));
  s[65] = planes;
  s.replace(66, 2, Le(w, 2));
  return s;
}

std::string NameOf(const std::string& header) {
  const auto* p = reinterpret_cast<const unsigned char*>(header.data());
  const window::Classification c = window::Classify({p, header.size()});
  return c.kind == window::ContentKind::kImage ? window::PictureName(c) : "not a picture";
}

TEST(ScreenReaderTest, PictureNamesFromTheirHeaders) {
  const struct {
    std::string header;
    const char* name;
  } cases[] = {
      {Png(2, 3, 16, 6), "PNG, 2 x 3, 64 бит"},     // 16-bit RGBA
      {Png(640, 480, 8, 2), "PNG, 640 x 480, 24 бит"},
      {Png(5, 1, 4, 3), "PNG, 5 x 1, 4 бит"},        // a palette of 16
      {Png(7, 7, 1, 0), "PNG, 7 x 7, 1 бит"},        // black and white
      {Bmp(4, -2, 24), "BMP, 4 x 2, 24 бит"},        // stored top row first
      {Bmp(300, 200, 8), "BMP, 300 x 200, 8 бит"},
      {Jpeg(16, 9, 3), "JPEG, 16 x 9, 24 бит"},
      {Jpeg(16, 9, 1), "JPEG, 16 x 9, 8 бит"},        // grey
      {Gif(10, 20), "GIF, 10 x 20, 8 бит"},
      {Ico(), "ICO, 48 x 48, 32 бит"},
      {Pcx(32, 16, 1), "PCX, 32 x 16, 8 бит"},
      {Pcx(32, 16, 3), "PCX, 32 x 16, 24 бит"},
      {"GIF89a", "not a picture"},                   // no size: hex
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameOf(c.header), c.name);
  }
}

TEST(ScreenReaderTest, ThePaneIsNamedByThePictureOnlyWhileItShowsOne) {
  window::Preview p;
  p.title = "Просмотр - a.png";
  const std::string png = Png(2, 3, 16, 6);
  p.kind = window::Classify({reinterpret_cast<const unsigned char*>(png.data()), png.size()});
  EXPECT_EQ(window::PaneName(p, window::Shown::kImage), "PNG, 2 x 3, 64 бит");
  // The decoder refused it: the rows are named as the window is.
  EXPECT_EQ(window::PaneName(p, window::Shown::kHex), "Просмотр - a.png");
  p.kind = window::Classification{};
  p.kind.kind = window::ContentKind::kText;
  EXPECT_EQ(window::PaneName(p, window::Shown::kText), "Просмотр - a.png");
}

// The rows joined, made whole: the judge.
struct Joined {
  std::vector<std::string> rows;
  std::string text() const {
    std::string t;
    for (std::size_t i = 0; i < rows.size(); ++i) t += (i > 0 ? "\n" : "") + rows[i];
    return t;
  }
};

TEST(ScreenReaderTest, RowsTextAgreesWithTheRowsJoined) {
  // Rows of every length from empty on, across several index strides.
  Joined j;
  for (std::size_t i = 0; i < 3 * window::RowsText::kStride + 5; ++i) j.rows.push_back(std::string(i * 7 % 13, 'x'));
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{64}, std::size_t{65}, j.rows.size()}) {
    SCOPED_TRACE(count);
    Joined part{std::vector<std::string>(j.rows.begin(), j.rows.begin() + count)};
    const window::RowsText rows(count, [&](std::size_t i) { return part.rows[i].size(); });
    const std::string whole = part.text();
    ASSERT_EQ(rows.length(), whole.size());
    std::size_t row = 0, start = 0;
    for (std::size_t at = 0; at <= whole.size(); ++at) {
      ASSERT_EQ(rows.rowAt(at), row) << "at " << at;
      if (count > 0) {
        ASSERT_EQ(rows.rowStart(row), start);
      }
      if (at < whole.size() && whole[at] == '\n') ++row, start = at + 1;
    }
  }
}

TEST(ScreenReaderTest, UniformRowsAreLocatedAsIndexedOnesAre) {
  // Hex: every row but the last alike.
  const std::size_t n = 200, width = 76, last = 40;
  const auto length = [&](std::size_t i) { return i + 1 == n ? last : width; };
  const window::RowsText indexed(n, length), uniform(n, length, width);
  EXPECT_EQ(uniform.length(), indexed.length());
  EXPECT_EQ(uniform.length(), (n - 1) * (width + 1) + last);
  for (std::uint64_t at = 0; at <= indexed.length(); at += 13) ASSERT_EQ(uniform.rowAt(at), indexed.rowAt(at));
  for (std::size_t r = 0; r < n; ++r) ASSERT_EQ(uniform.rowStart(r), indexed.rowStart(r));
}

TEST(ScreenReaderTest, EachCallMakesABoundedNumberOfRows) {
  // Ten million rows: the index is made once; after it, every call makes at
  // most a stride of rows, wherever it looks.
  const std::size_t n = 10'000'000;
  std::size_t made = 0;
  const window::RowsText rows(n, [&](std::size_t i) { return ++made, i % 5; });
  const std::uint64_t total = rows.length();
  EXPECT_EQ(made, n);
  for (const std::uint64_t at : {std::uint64_t{0}, total / 3, total - 1, total}) {
    made = 0;
    const std::size_t row = rows.rowAt(at);
    EXPECT_LE(made, window::RowsText::kStride);
    made = 0;
    EXPECT_LE(rows.rowStart(row), at);
    EXPECT_LT(made, window::RowsText::kStride);
  }
  // A range is cut at kMaxRange, and at the text's end.
  EXPECT_EQ(rows.clipEnd(0, total), window::RowsText::kMaxRange);
  EXPECT_EQ(rows.clipEnd(total - 3, total + 100), total);
  // Uniform rows need no index at all.
  made = 0;
  const window::RowsText hex(n, [&](std::size_t) { return ++made, std::size_t{76}; }, 76);
  EXPECT_EQ(hex.rowAt(hex.rowStart(n / 2) + 75), n / 2);
  EXPECT_EQ(hex.rowAt(hex.length()), n - 1);
  EXPECT_LE(made, 2u);
}

}  // namespace
