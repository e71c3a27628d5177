// How fast a look at a 10 MiB entry opens: the core alone (read, inflate,
// classify, index the rows) and the whole of F3 in the Qt window, until the
// preview window has been drawn once; for text, a hex dump and a BMP, each
// stored and packed.
//
//   preview_bench WORKDIR [--rounds N]
//
// Prints each figure's median and range over the rounds (default 5).
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "bench/figures.h"
#include "tests/support/lod_builder.h"
#include "tests/support/scripted.h"
#include "ui/Application.h"
#include "ui/PreviewWindow.h"
#include "ui/Unit1.h"
#include "window/preview/Preview.h"

namespace fs = std::filesystem;

namespace {

using bench::Figure;
using bench::TimeMs;

constexpr std::size_t kSize = 10u * 1024 * 1024;

// Lines of words, as a script or a table would hold.
std::string Text() {
  std::string s;
  for (unsigned i = 0; s.size() < kSize; ++i)
    s += "line " + std::to_string(i) + ": grass tile stone wall water bridge tower\n";
  s.resize(kSize);
  return s;
}

// Bytes that are neither text nor an image, and pack only a little.
std::string Binary() {
  std::string s(kSize, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>((x >> 16) & 0x3f);
  }
  return s;
}

// A 24-bit BMP of 1872 x 1867 (10 MiB of pixels), a gradient.
std::string Bmp() {
  const std::uint32_t w = 1872, h = 1867, row = w * 3;
  std::string s(54, '\0');
  s[0] = 'B';
  s[1] = 'M';
  lodtest::PutU32(s, 2, 54 + row * h);
  lodtest::PutU32(s, 10, 54);
  lodtest::PutU32(s, 14, 40);
  lodtest::PutU32(s, 18, w);
  lodtest::PutU32(s, 22, h);
  lodtest::PutU16(s, 26, 1);
  lodtest::PutU16(s, 28, 24);
  lodtest::PutU32(s, 34, row * h);
  s.reserve(54 + row * h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) s += {char(x), char(y), char(x + y)};
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  FixedDialogs dialogs;
  Application app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_bench WORKDIR [--rounds N]\n");
    return 2;
  }
  const fs::path work = argv[1];
  int rounds = 5;
  if (argc > 3 && std::string(argv[2]) == "--rounds") rounds = std::max(1, std::atoi(argv[3]));
  fs::create_directories(work);

  struct Entry {
    const char* name;
    std::string content;
  };
  const std::string text = Text(), binary = Binary(), bmp = Bmp();
  const Entry entries[] = {
      {"text, stored", text}, {"text, packed", lodtest::Packed(text)},
      {"hex, stored", binary}, {"hex, packed", lodtest::Packed(binary)},
      {"bmp, stored", bmp},    {"bmp, packed", lodtest::Packed(bmp)},
  };
  lodtest::LodBuilder builder;
  for (const Entry& e : entries) builder.Add(e.name, e.content);
  const fs::path archive = work / "preview.lod";
  lodtest::WriteFile(archive, builder.Build() + std::string(64, '\0'));
  dialogs.archive = archive.string();

  TForm1 form(dialogs);
  form.show();
  form.OpenFile();
  QCoreApplication::processEvents();

  std::vector<Figure> core, whole;
  for (const Entry& e : entries) {
    core.push_back({std::string("core, ") + e.name, {}});
    whole.push_back({std::string("F3 to drawn, ") + e.name, {}});
  }
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < std::size(entries); ++i) {
      core[i].ms.push_back(TimeMs([&] {
        const window::Preview p =
            window::MakePreview(lod::LODCat[i], entries[i].name, archive.string(), nullptr);
        if (p.kind.kind == window::ContentKind::kText) window::TextRows(p.content.bytes, p.kind.encoding);
      }));
      form.ListView1->setFocus();
      form.ListView1->setCurrentIndex(form.ListView1->model()->index(static_cast<int>(i), 0));
      PreviewWindow* shown = nullptr;
      whole[i].ms.push_back(TimeMs([&] {
        // F3, as the list gets it.
        QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        QApplication::sendEvent(form.ListView1, &f3);
        shown = form.previewWindow();
        // A picture is decoded on a worker.
        while (shown != nullptr && shown->decoding()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (shown != nullptr) shown->repaint();
        QCoreApplication::processEvents();
      }));
      if (shown == nullptr || (i >= 4) != (shown->imageView() != nullptr)) {
        std::fprintf(stderr, "%s: not shown as expected\n", entries[i].name);
        return 1;
      }
      delete shown;
    }
  }
  for (const Figure& f : core) f.Print();
  for (const Figure& f : whole) f.Print();
  return 0;
}
