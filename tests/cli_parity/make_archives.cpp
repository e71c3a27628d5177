// Writes the archives on which scripts/windows-test.sh compares the Windows
// build of zorvik-cli with the Linux build. Usage: make_archives FOLDER
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/lod_builder.h"

using lodtest::LodBuilder;
using lodtest::Packed;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_archives FOLDER\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  // Names in code page 1251: Cyrillic, the undefined byte 0x98, and every
  // byte from 0x80 to 0xFF, packed and raw entries of several sizes.
  LodBuilder names;
  names.Add("\xCF\xF0\xE8\xE2\xE5\xF2.txt", Packed("Привет, мир!\n"))   // Привет.txt
      .Add("\xD4\xE0\xE9\xEB.bin", std::string(300, '\x01'))             // Файл.bin
      .Add("\xA8\xEB\xEA\xE0 \xB9\x31", Packed(std::string(1 << 20, 'e')))  // Ёлка №1
      .Add("\x98mark", std::string(60, 'm'))
      .Add("plain.raw", Packed("stored as is unless unpacked"))
      .Add("empty", "")
      .Add("..", std::string(60, 'r'))
      .Add("a\\b", std::string(60, 'r'));
  for (int from = 0x80; from < 0x100; from += 15) {
    std::string name;
    for (int b = from; b < from + 15 && b < 0x100; ++b) name.push_back(static_cast<char>(b));
    names.Add(name, Packed(name));
  }
  lodtest::WriteFile(dir / "names.lod", names.Build());

  // A name field without a zero byte runs on into the record's numbers.
  LodBuilder runOn;
  runOn.Add("\xE4\xEB\xE8\xED\xED\xEE\xE5-\xE8\xEC\xFF-\xE1\xE5\xE7-", std::string(70, 'x'))
      .Add("next", std::string(60, 'n'));
  lodtest::WriteFile(dir / "runon.lod", runOn.Build());

  // A packed entry whose stream stops halfway, and a small entry so near the
  // file's end that no stream fits there: written as stored.
  std::string noise;
  for (std::uint32_t x = 1; noise.size() < 20000;) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  const std::string stream = Packed(noise);
  lodtest::WriteFile(dir / "cut.lod", LodBuilder()
                                          .Add("cut.txt", stream.substr(0, stream.size() / 2))
                                          .Add("whole.txt", Packed("whole"))
                                          .Add("end.txt", std::string(30, 'e'))
                                          .Build());

  lodtest::WriteFile(dir / "notlod.bin", "This is not an archive at all, just text.\n");
  lodtest::WriteFile(dir / "readonly.lod", LodBuilder().Add("ro.txt", Packed("new")).Build());
  // Names Windows cannot create: the Windows build refuses them, the Linux
  // build writes them.
  lodtest::WriteFile(dir / "reserved.lod", LodBuilder()
                                               .Add("CON", std::string(60, 'c'))
                                               .Add("com1.txt", Packed("device"))
                                               .Add("dot.", std::string(60, 'd'))
                                               .Add("fine.txt", Packed("fine"))
                                               .Build());
  return 0;
}
