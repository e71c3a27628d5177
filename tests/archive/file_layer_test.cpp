// The file layer's path syntax and its temporary folder: where a path's
// folder ends, where scratch files and drag folders go, and the one wording
// of the temporary folder's failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "archive/errors.h"
#include "archive/io/folders.h"
#include "archive/io/paths.h"
#include "archive/io/temporary_folder.h"
#include "archive/io/utf8.h"
#include "tests/support/lod_builder.h"

namespace {

namespace fs = std::filesystem;
using lodtest::TempDir;

TEST(SplitPath, CutsAfterTheLastSeparator) {
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(lod::io::SplitPath("/tmp/out/a.txt"), (P{"/tmp/out/", "a.txt"}));
  EXPECT_EQ(lod::io::SplitPath("/a.txt"), (P{"/", "a.txt"}));
  EXPECT_EQ(lod::io::SplitPath("a.txt"), (P{"", "a.txt"}));
#ifdef _WIN32
  EXPECT_EQ(lod::io::SplitPath("C:\\out\\a.txt"), (P{"C:\\out\\", "a.txt"}));
  EXPECT_EQ(lod::io::SplitPath("C:a.txt"), (P{"C:", "a.txt"}));
  EXPECT_EQ(lod::io::kSeparator, '\\');
#else
  EXPECT_EQ(lod::io::SplitPath("C:\\out\\a.txt"), (P{"", "C:\\out\\a.txt"}));
  EXPECT_EQ(lod::io::kSeparator, '/');
#endif
}

// The variable the system reads the temporary folder from, set for one test.
#ifdef _WIN32
constexpr const char* kTempVariable = "TMP";
#else
constexpr const char* kTempVariable = "TMPDIR";
#endif

class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv(kTempVariable)) saved_ = was;
  }
  void TearDown() override {
    if (saved_) Set(*saved_);
#ifdef _WIN32
    else _putenv_s(kTempVariable, "");
#else
    else unsetenv(kTempVariable);
#endif
  }
  static void Set(const std::string& value) {
#ifdef _WIN32
    _putenv_s(kTempVariable, value.c_str());
#else
    setenv(kTempVariable, value.c_str(), 1);
#endif
  }

 private:
  std::optional<std::string> saved_;
};

// A private folder of the given prefix and six letters or digits, in the
// folder the system names, which has no separator at its end.
TEST_F(TemporaryFolderTest, MakesAPrivateFolderInTheSystemsTemporaryFolder) {
  TempDir dir;
  Set(dir.path().string() + lod::io::kSeparator);
  const std::string folder = lod::io::TemporaryFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), lod::io::kSeparator);
  EXPECT_TRUE(fs::equivalent(lod::io::PathFromUtf8(folder), dir.path()));

  const std::string made = lod::io::MakeTemporaryFolder(lod::io::TemporaryFolder(), "zorvik-test-");
  const auto [parent, name] = lod::io::SplitPath(made);
  EXPECT_EQ(parent, folder + lod::io::kSeparator);
  ASSERT_EQ(name.size(), std::string("zorvik-test-").size() + lod::io::kUniqueSuffixLength);
  EXPECT_EQ(name.rfind("zorvik-test-", 0), 0u);
  EXPECT_TRUE(fs::is_directory(lod::io::PathFromUtf8(made)));
  EXPECT_NE(lod::io::MakeTemporaryFolder(lod::io::TemporaryFolder(), "zorvik-test-"), made);
}

#ifndef _WIN32
TEST_F(TemporaryFolderTest, TmpdirElseTmp) {
  Set("");
  EXPECT_EQ(lod::io::TemporaryFolder(), "/tmp");
  Set("/some/where//");
  EXPECT_EQ(lod::io::TemporaryFolder(), "/some/where");
  Set("/");
  EXPECT_EQ(lod::io::TemporaryFolder(), "/");
}
#endif

// The failures name the folder, in the words scratch files use too.
TEST_F(TemporaryFolderTest, FailuresNameTheFolder) {
  TempDir dir;
  const std::string missing = (dir.path() / "no such folder").string();
  Set(missing);
  try {
    lod::io::MakeTemporaryFolder(lod::io::TemporaryFolder(), "zorvik-test-");
    ADD_FAILURE() << "made a folder in a missing one";
  } catch (const lod::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, lod::kFileNotFound);
    EXPECT_EQ(std::string(e.what()), "Temporary folder " + lod::io::TemporaryFolder() + " not found");
  }
  const lod::EInOutError full = lod::io::TemporaryFolderError("/full", 101, false);
  EXPECT_EQ(full.ErrorCode, 101);
  EXPECT_EQ(std::string(full.what()), "Temporary folder /full: Disk full");
}

}  // namespace
