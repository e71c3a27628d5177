// The archive held open across entries: the packed test, reading an entry's
// output, and preparing files that become visible only when committed.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/archive/extract_fixture.h"

namespace fs = std::filesystem;
using lod::LODCat;
using lodtest::ExtractTest;
using lodtest::kText;
using lodtest::LodBuilder;
using lodtest::Packed;
using lodtest::ReadFile;

namespace {

#ifdef _WIN32
const std::string kNameTooLong = "I/O error 206";
#else
const std::string kNameTooLong = "I/O error " + std::to_string(ENAMETOOLONG);
#endif

TEST(CatalogRecords, ReadAsValuesAndWithoutCopies) {
  lod::TLODCat cat;
  cat.assign(3);
  cat.Set(0, "first", 300, 7);
  cat.Set(2, std::string("with\0zero", 9), 0xFFFFFFFFu, 0);
  ASSERT_EQ(cat.size(), 3u);
  EXPECT_EQ(cat.Name(0), "first");
  EXPECT_EQ(cat.Position(0), 300u);
  EXPECT_EQ(cat.Size(0), 7u);
  EXPECT_EQ(cat[1].Name, "");  // never set: empty
  EXPECT_EQ(cat[1].Position, 0u);
  EXPECT_EQ(cat.at(2).Name, std::string("with\0zero", 9));
  EXPECT_EQ(cat.at(2).Position, 0xFFFFFFFFu);
  EXPECT_THROW(cat.at(3), std::out_of_range);
  std::vector<std::string> names;
  for (const lod::TLODCatRec& rec : cat) names.push_back(rec.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "", std::string("with\0zero", 9)}));
  cat.Set(0, "renamed", 1, 2);  // a record written again reads back its new value
  EXPECT_EQ(cat.Name(0), "renamed");
  const lod::TLODCat copy = cat;
  cat.clear();
  EXPECT_TRUE(cat.empty());
  EXPECT_EQ(copy.Name(0), "renamed");
}

TEST_F(ExtractTest, ReaderOfAMissingArchiveFailsAsTheLoadWould) {
  EXPECT_EQ(Failure([&] { lod::ArchiveReader reader((src / "none.lod").string()); }), "File not found");
}

TEST_F(ExtractTest, PackedTestReadsTheTwoBytesAfterTheHeader) {
  const std::string packed = Packed(kText);
  Open(LodBuilder()
           .Add("packed", packed)
           .Add("tiny", "0123456789")  // 78 9C follows it, but it is too short to hold a stream
           .Add("filler", std::string(38, 'f') + "\x78\x9C" + std::string(20, 'g'))
           .Add("plain", std::string(60, 'p'))
           .Add("last", std::string(48, 'l') + "\x78")  // one test byte before the archive's end
           .Build());
  const lod::ArchiveReader reader(archive);
  EXPECT_TRUE(lod::IsPackedEntry(reader, LODCat[0]));
  EXPECT_FALSE(lod::IsPackedEntry(reader, LODCat[1]));
  EXPECT_FALSE(lod::IsPackedEntry(reader, LODCat[3]));
  EXPECT_FALSE(lod::IsPackedEntry(reader, LODCat[4]));  // no room for a stream
  EXPECT_EQ(reader.Size(), fs::file_size(archive));
}

// What ReadLODEntry hands on is what a save writes, and it fails the same way.
TEST_F(ExtractTest, ReadingAnEntryGivesWhatASaveWrites) {
  std::string broken = Packed(kText);
  broken[broken.size() - 1] ^= 1;  // Adler-32
  const std::string big(700000, 'b');  // more than one output piece
  Open(LodBuilder()
           .Add("packed", Packed(kText))
           .Add("big", Packed(big))
           .Add("broken", broken)
           .Add("cut", Packed(kText).substr(0, 60))
           .Add("pad", std::string(60, 'p'))
           .Build());
  const lod::ArchiveReader reader(archive);
  struct Case {
    std::size_t index;
    bool unpack;
    std::string expected;  // the bytes, or the failure's message
  };
  const Case cases[] = {
      {0, true, kText},         {0, false, Packed(kText)},    {1, true, big},
      {2, true, "data error"},  {2, false, broken},           {3, true, "buffer error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LODCat[c.index].Name + (c.unpack ? " unpacked" : " raw"));
    std::string got;
    const std::string failure = Failure([&] {
      lod::ReadLODEntry(reader, LODCat[c.index], c.unpack, [&](const unsigned char* p, std::size_t n) {
        got.append(reinterpret_cast<const char*>(p), n);
      });
    });
    if (failure.empty()) {
      EXPECT_EQ(got, c.expected);
      Save(c.index, c.unpack);
      EXPECT_EQ(ReadFile(out / LODCat[c.index].Name), c.expected);
    } else {
      EXPECT_EQ(failure, c.expected);
      EXPECT_EQ(Failure([&] { Save(c.index, c.unpack); }), c.expected);
    }
  }
}

TEST_F(ExtractTest, PreparedEntryIsVisibleOnlyOnceCommitted) {
  Open(LodBuilder().Add("a.txt", Packed(kText)).Add("b.txt", "bee").Add("..", std::string(60, 'u')).Build());
  const lod::ArchiveReader reader(archive);
  lodtest::WriteFile(out / "a.txt", "old content");
  {
    auto a = lod::PrepareLODEntry(reader, LODCat[0], out.folder(), true);
    auto b = lod::PrepareLODEntry(reader, LODCat[1], out.folder(), true, "renamed.txt");
    ASSERT_TRUE(a && b);
    std::vector<std::string> visible;  // temporary files may have names of their own
    for (const std::string& name : OutFiles())
      if (name.rfind(".zorvik-", 0) != 0) visible.push_back(name);
    EXPECT_EQ(visible, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(out / "a.txt"), "old content");
    auto moved = std::move(*a);
    moved.Commit();
    EXPECT_EQ(ReadFile(out / "a.txt"), kText);
    // b is destroyed uncommitted.
  }
  EXPECT_EQ(OutFiles(), std::vector<std::string>{"a.txt"});
  EXPECT_FALSE(lod::PrepareLODEntry(reader, LODCat[2], out.folder(), true).has_value());
}

// A name the file system cannot hold fails before the data is read: here the
// data lies past the archive's end, and the name's failure comes first. The
// long name runs on without a zero byte through ten whole records.
TEST_F(ExtractTest, NameTooLongFailsBeforeTheDataIsRead) {
  LodBuilder builder;
  for (int i = 0; i < 10; ++i)
    builder.Add(LodBuilder::Record{std::string(16, 'n'), "", 0x6E6E6E6Eu, 0x6E6E6E6Eu, std::string(8, 'n')});
  builder.Add(LodBuilder::Record{"fits", "", 0x7FFFFFF0u, 0x10u});
  Open(builder.Add("pad", std::string(60, 'p')).Build());
  ASSERT_EQ(LODCat[0].Name, std::string(320, 'n') + "fits");
  const lod::ArchiveReader reader(archive);
  EXPECT_EQ(Failure([&] { lod::PrepareLODEntry(reader, LODCat[0], out.folder(), true); }), kNameTooLong);
  EXPECT_EQ(Failure([&] { Save(0, true); }), kNameTooLong);
  EXPECT_EQ(Failure([&] { Save(10, true); }), "Read beyond end of file");
  EXPECT_EQ(Failure([&] { Save(10, true, std::string(300, 'c')); }), kNameTooLong);  // a chosen name too
  EXPECT_TRUE(OutFiles().empty());
}

// Several threads prepare entries of one reader; one commits them in order.
TEST_F(ExtractTest, EntriesPreparedOnSeveralThreadsMatchSerialSaves) {
  LodBuilder builder;
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    contents.push_back(std::string(1000 + 7919 * i, static_cast<char>('a' + i % 26)));
    builder.Add("e" + std::to_string(i), i % 2 ? Packed(contents.back()) : contents.back());
  }
  Open(builder.Build());
  const lod::ArchiveReader reader(archive);
  std::vector<std::optional<lod::PreparedEntry>> prepared(LODCat.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < LODCat.size(); i += 4)
        prepared[i] = lod::PrepareLODEntry(reader, LODCat[i], out.folder(), true);
    });
  for (auto& t : threads) t.join();
  for (auto& p : prepared) p->Commit();
  for (std::size_t i = 0; i < contents.size(); ++i)
    EXPECT_EQ(ReadFile(out / ("e" + std::to_string(i))), contents[i]) << i;
  EXPECT_EQ(OutFiles().size(), contents.size());
}

}  // namespace
