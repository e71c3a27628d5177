/*
 * Loads archives built in memory and written to a temporary folder, then checks which records end
 * up in the global catalog and in what order the loader reports its steps. Fixture tests build
 * bytes with LodBuilder, write them through Put and hand the path and a Recorder to LoadLOD; the
 * Recorder checks the catalog during the load, the test body after it. LODCat and LODCount are
 * globals that outlive a test, so the fixture resets both first. ReadLODName is also tested alone,
 * on raw bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/catalog.h"
#include "archive/errors.h"
#include "tests/support/lod_builder.h"

using lod::LODCat;
using lod::LODCount;
using lodtest::LodBuilder;
using lodtest::TempDir;

namespace {

// Records every report and checks, at each one, what must hold then.
class Recorder : public lod::TLODLoadEvents {
 public:
  // One short text per report, in order, so a test can compare a whole load with a list. A new
  // load does not empty it: a test that compares the log after several loads must clear it in
  // between.
  std::vector<std::string> log;
  void OnMissing() override { log.push_back("missing"); }
  void OnCleared() override {
    EXPECT_TRUE(LODCat.empty());
    records = 0;
    log.push_back("cleared");
  }
  void OnNotLOD() override {
    EXPECT_TRUE(LODCat.empty());
    log.push_back("notlod");
  }
  void OnCount(std::uint16_t count) override {
    // When the count is reported the catalog already has its full size and its records are blank;
    // OnRecord relies on that when it looks at the next one.
    EXPECT_EQ(LODCount, count);
    EXPECT_EQ(LODCat.size(), count);
    for (const auto& r : LODCat) EXPECT_TRUE(r.Name.empty() && r.Position == 0 && r.Size == 0);
    log.push_back("count " + std::to_string(count));
  }
  // Records are filled in order, so the next record being still empty shows
  // that none after it has been touched; checking it alone keeps a
  // 65535-record load linear.
  void OnRecord(std::size_t index) override {
    EXPECT_EQ(index, records) << "records reported out of order";
    ++records;
    const std::size_t next = index + 1;
    if (next < LODCat.size()) {
      EXPECT_TRUE(LODCat.Name(next).empty() && LODCat.Position(next) == 0 && LODCat.Size(next) == 0);
    }
    log.push_back("record " + std::to_string(index));
  }
  // The index the next record must have. OnCleared sets it back to 0, so one Recorder can follow
  // several loads.
  std::size_t records = 0;
  void OnDone() override { log.push_back("done"); }
};

class CatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LODCat.clear();
    LODCount = 0;
  }
  // Calls without a name write to the same a.lod, so a test that needs two archives side by side
  // must name them.
  std::string Put(const std::string& bytes, const std::string& name = "a.lod") {
    lodtest::WriteFile(dir / name, bytes);
    return (dir / name).string();
  }
  TempDir dir;
  Recorder events;
};

TEST(ReadLODName, ReadsToTheZeroByteOrTheLimit) {
  struct Case {
    std::string bytes;
    std::size_t pos;
    std::string name;
    std::size_t after;
  };
  const std::string runOn(1500, 'x');
  // The lengths are spelled out because a literal with embedded zeros would otherwise end at the
  // first one. The position after a read counts the zero too: "abc" read from 0 leaves it at 4,
  // where "def" starts. At the limit no zero is consumed, so it stays at 1024.
  const Case cases[] = {
      {std::string("abc\0def\0", 8), 0, "abc", 4},
      {std::string("abc\0def\0", 8), 4, "def", 8},
      {std::string("\0rest", 5), 0, "", 1},
      {runOn, 0, std::string(1024, 'x'), 1024},  // cut at the limit, no error
  };
  for (const Case& c : cases) {
    lod::CatalogBytes bytes{reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
                            c.pos};
    EXPECT_EQ(lod::ReadLODName(bytes), c.name);
    EXPECT_EQ(bytes.pos, c.after);
  }
  // Running into the end of the bytes, or starting at it, is a read beyond the file's end.
  for (const std::size_t pos : {0u, 3u}) {
    const std::string cut = "abc";
    lod::CatalogBytes bytes{reinterpret_cast<const unsigned char*>(cut.data()), cut.size(), pos};
    EXPECT_THROW(lod::ReadLODName(bytes), lod::EInOutError);
  }
}

TEST_F(CatalogTest, LoadsRecordsInOrderWithAbsolutePositions) {
  const std::string path =
      Put(LodBuilder().Add("one.bmp", "1111").Add("two.wav", "22").Add("three", "").Build());
  ASSERT_TRUE(lod::LoadLOD(path, events));
  EXPECT_EQ(events.log, (std::vector<std::string>{"cleared", "count 3", "record 0", "record 1",
                                                  "record 2", "done"}));
  ASSERT_EQ(LODCount, 3);
  ASSERT_EQ(LODCat.size(), 3u);
  // The 288-byte header and three 32-byte records put the data at 384, so the entries start at
  // 384, 388 and 390. The empty third entry still gets a position.
  const std::uint32_t dataStart = 288 + 3 * 32;
  EXPECT_EQ(LODCat[0].Name, "one.bmp");
  EXPECT_EQ(LODCat[0].Position, dataStart);
  EXPECT_EQ(LODCat[0].Size, 4u);
  EXPECT_EQ(LODCat[1].Name, "two.wav");
  EXPECT_EQ(LODCat[1].Position, dataStart + 4);
  EXPECT_EQ(LODCat[1].Size, 2u);
  EXPECT_EQ(LODCat[2].Position, dataStart + 6);
  EXPECT_EQ(LODCat[2].Size, 0u);
}

TEST_F(CatalogTest, CountZeroLoadsAnEmptyCatalog) {
  // Leftover records give the load something to clear; on a blank catalog the checks below would
  // prove nothing about that.
  LODCat.assign(5);
  const std::string path = Put(LodBuilder().Build());
  ASSERT_TRUE(lod::LoadLOD(path, events));
  EXPECT_EQ(events.log, (std::vector<std::string>{"cleared", "count 0", "done"}));
  EXPECT_TRUE(LODCat.empty());
  EXPECT_EQ(LODCount, 0);
}

TEST_F(CatalogTest, NamesAreStoredBytesIncludingEmptyAndRunOnNames) {
  LodBuilder b;
  b.Add("\xCF\xF0\xE8\xEC\xE5\xF0.txt", "x");  // Cyrillic in code page 1251
  b.Add("", "y");
  // 16 name bytes without a zero: the name runs on into the position field
  // and stops at its first zero byte.
  LodBuilder::Record runOn{"ABCDEFGHIJKLMNOP", "zz", 0x00434241u - 0u, 2u, std::string(8, '\0')};
  b.Add(runOn);
  b.Add("after", "w");
  const std::string path = Put(b.Build());
  ASSERT_TRUE(lod::LoadLOD(path, events));
  ASSERT_EQ(LODCat.size(), 4u);
  EXPECT_EQ(LODCat[0].Name, "\xCF\xF0\xE8\xEC\xE5\xF0.txt");
  EXPECT_EQ(LODCat[1].Name, "");
  // Stored little-endian, 0x00434241 is the bytes 41 42 43 00, so "ABC" and a zero follow the 16
  // name bytes. The same four bytes are still read as the position.
  EXPECT_EQ(LODCat[2].Name, "ABCDEFGHIJKLMNOPABC");
  EXPECT_EQ(LODCat[2].Position, 0x00434241u + 288);
  EXPECT_EQ(LODCat[2].Size, 2u);
  // The record after the run-on name is read from its own 32-byte slot, not from where the name
  // stopped.
  EXPECT_EQ(LODCat[3].Name, "after");
}

TEST_F(CatalogTest, NameWithoutAnyZeroRunsIntoFollowingRecords) {
  LodBuilder b;
  b.Add(LodBuilder::Record{"0123456789ABCDEF", "", 0x41414141u, 0x42424242u, "CCCCCCCC"});
  b.Add(LodBuilder::Record{"next", "", 7u, 9u, std::string(8, '\0')});
  const std::string path = Put(b.Build());
  ASSERT_TRUE(lod::LoadLOD(path, events));
  // The 16 digits and letters, four A, four B and eight C fill all 32 bytes of the record, so the
  // first zero comes after "next" in the second one. Position and size still come from their fixed
  // places, whatever the name ran over.
  EXPECT_EQ(LODCat[0].Name, "0123456789ABCDEFAAAABBBBCCCCCCCCnext");
  EXPECT_EQ(LODCat[0].Position, 0x41414141u + 288);
  EXPECT_EQ(LODCat[0].Size, 0x42424242u);
  EXPECT_EQ(LODCat[1].Name, "next");
  EXPECT_EQ(LODCat[1].Position, 7u + 288);
  EXPECT_EQ(LODCat[1].Size, 9u);
}

TEST_F(CatalogTest, PositionWrapsModulo2To32) {
  LodBuilder b;
  // Adding 288 to this value gives exactly 2^32, which wraps to 0. The next record, one below
  // 2^32, wraps to 287, and the third lands on 0xFFFFFFFF, the highest position that needs no
  // wrap.
  b.Add(LodBuilder::Record{"a", "", 0xFFFFFFFFu - 287, 0u, std::string(8, '\0')});
  b.Add(LodBuilder::Record{"b", "", 0xFFFFFFFFu, 0xFFFFFFFFu, std::string(8, '\0')});
  b.Add(LodBuilder::Record{"c", "", 0xFFFFFFFFu - 288, 0u, std::string(8, '\0')});
  ASSERT_TRUE(lod::LoadLOD(Put(b.Build()), events));
  EXPECT_EQ(LODCat[0].Position, 0u);
  EXPECT_EQ(LODCat[1].Position, 287u);
  EXPECT_EQ(LODCat[1].Size, 0xFFFFFFFFu);
  EXPECT_EQ(LODCat[2].Position, 0xFFFFFFFFu);
}

TEST_F(CatalogTest, FullCountOf65535) {
  LodBuilder b;
  // 65535 is the largest count 16 bits can hold, so the last index is 65534.
  for (int i = 0; i < 65535; ++i) b.Add("e" + std::to_string(i), "");
  ASSERT_TRUE(lod::LoadLOD(Put(b.Build()), events));
  ASSERT_EQ(LODCount, 65535);
  ASSERT_EQ(LODCat.size(), 65535u);
  EXPECT_EQ(LODCat[65534].Name, "e65534");
  // The three extra reports are cleared, count and done.
  EXPECT_EQ(events.log.size(), 65535u + 3);
  EXPECT_EQ(events.log.back(), "done");
}

TEST_F(CatalogTest, RunOnNamesAreCutAtTheNameLimit) {
  // Every name field lacks a zero and the catalog is followed by megabytes of
  // non-zero bytes: names stop at the limit instead of running on.
  LodBuilder b;
  for (int i = 0; i < 1000; ++i)
    b.Add(LodBuilder::Record{"XXXXXXXXXXXXXXXX", "", 0x01010101u, 0x01010101u, "YYYYYYYY"});
  // Without these bytes the last names would run into the end of the file before the limit, and
  // the load would throw instead of cutting them.
  std::string bytes = b.Build() + std::string(4 << 20, 'Z');
  ASSERT_TRUE(lod::LoadLOD(Put(bytes), events));
  // The cut name spans 32 whole records of 32 bytes each.
  EXPECT_EQ(LODCat[0].Name.size(), 1024u);
  EXPECT_EQ(LODCat[999].Name.size(), 1024u);
  EXPECT_EQ(LODCat[999].Name.substr(0, 16), "XXXXXXXXXXXXXXXX");
  EXPECT_EQ(LODCat[999].Position, 0x01010101u + 288);
}

TEST_F(CatalogTest, BadSignatureIsNotAnArchive) {
  for (const std::string& sig : {std::string("lod\0", 4), std::string("LOD1"), std::string("LOD "),
                                std::string("XOD\0", 4), std::string("LOd\0", 4)}) {
    SCOPED_TRACE(sig);
    std::string bytes = LodBuilder().Add("a", "1").Build();
    // Only the first four bytes differ from a valid archive, so nothing else can cause the
    // refusal.
    bytes.replace(0, 4, sig);
    // A refused file empties the catalog but leaves the count alone, so after a refusal LODCount
    // does not tell the size of LODCat.
    LODCount = 77;
    LODCat.assign(2);
    events.log.clear();
    EXPECT_FALSE(lod::LoadLOD(Put(bytes), events));
    EXPECT_EQ(events.log, (std::vector<std::string>{"cleared", "notlod"}));
    EXPECT_TRUE(LODCat.empty());
    EXPECT_EQ(LODCount, 77);  // kept from before
  }
}

TEST_F(CatalogTest, MissingFileOrFolderChangesNothing) {
  ASSERT_TRUE(lod::LoadLOD(Put(LodBuilder().Add("kept", "1").Build()), events));
  // A folder is reported as missing, just like a path that does not exist. Neither gets as far as
  // "cleared", so the archive loaded before stays usable.
  for (const std::string& path : {(dir / "nope.lod").string(), dir.path().string()}) {
    events.log.clear();
    EXPECT_FALSE(lod::LoadLOD(path, events));
    EXPECT_EQ(events.log, std::vector<std::string>{"missing"});
    ASSERT_EQ(LODCat.size(), 1u);
    EXPECT_EQ(LODCat[0].Name, "kept");
    EXPECT_EQ(LODCount, 1);
  }
}

TEST_F(CatalogTest, EveryTruncationFailsCleanlyWithReadBeyondEnd) {
  const std::string full =
      LodBuilder().Add("first", "aaaa").Add("second", "bb").Add("third", "c").Build();
  // The third record starts at 288 + 64 = 352 and its size field ends 24 bytes in, at 376; from
  // that length on the load succeeds.
  const std::size_t lastSizeEnd = 288 + 2 * 32 + 24;
  for (std::size_t len = 0; len < full.size(); ++len) {
    SCOPED_TRACE(len);
    // A count other than the file's, so the 3 expected further down must have been read from the
    // file.
    LODCount = 9;
    events.log.clear();
    const std::string path = Put(full.substr(0, len));
    if (len >= lastSizeEnd) {
      // The last record's unused 8 bytes (and the data) may be missing.
      EXPECT_TRUE(lod::LoadLOD(path, events));
      EXPECT_EQ(LODCat.size(), 3u);
      continue;
    }
    try {
      lod::LoadLOD(path, events);
      ADD_FAILURE() << "no exception";
    } catch (const lod::EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, 100);
      EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    EXPECT_EQ(events.log.front(), "cleared");
    EXPECT_NE(events.log.back(), "done");
    // From 286 bytes on the count is complete and the catalog has its three records, even when the
    // file ends before the first of them.
    if (len < 286) {
      EXPECT_TRUE(LODCat.empty());
      continue;
    }
    // Records reported before the failure are complete and kept.
    ASSERT_EQ(LODCount, 3);
    ASSERT_EQ(LODCat.size(), 3u);
    const std::size_t reported = events.log.size() - 2;  // minus cleared and count
    // At these lengths the third record's size is cut off, so that record can't have been
    // reported.
    ASSERT_LE(reported, 2u);
    if (reported >= 1) {
      EXPECT_EQ(LODCat[0].Name, "first");
    }
    if (reported >= 2) {
      EXPECT_EQ(LODCat[1].Name, "second");
    }
  }
}

TEST_F(CatalogTest, SecondLoadReplacesTheCatalogAndRepeatsAreIdentical) {
  const std::string a = Put(LodBuilder().Add("a1", "x").Add("a2", "y").Build(), "a.lod");
  const std::string b = Put(LodBuilder().Add("b1", "z").Build(), "b.lod");
  ASSERT_TRUE(lod::LoadLOD(a, events));
  ASSERT_TRUE(lod::LoadLOD(b, events));
  ASSERT_EQ(LODCat.size(), 1u);
  EXPECT_EQ(LODCat[0].Name, "b1");
  ASSERT_TRUE(lod::LoadLOD(a, events));
  // Kept as a copy, because the next load refills LODCat itself.
  const lod::TLODCat first = LODCat;
  ASSERT_TRUE(lod::LoadLOD(a, events));
  ASSERT_EQ(LODCat.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(LODCat[i].Name, first[i].Name);
    EXPECT_EQ(LODCat[i].Position, first[i].Position);
    EXPECT_EQ(LODCat[i].Size, first[i].Size);
  }
}

}  // namespace
