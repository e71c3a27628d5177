// The Windows program's command line split into UTF-8 arguments, as Explorer
// and a console hand it over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/Arguments.h"

namespace {

TEST(CommandLineArgumentsTest, SplitsAsTheSystemDoes) {
  struct Case {
    const wchar_t* line;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {L"", {}},
      {L"zorvik.exe", {}},
      {L"\"C:\\Program Files\\Zorvik\\zorvik.exe\"", {}},
      {L"zorvik.exe C:\\games\\data.lod", {"C:\\games\\data.lod"}},
      {L"\"C:\\Program Files\\Zorvik\\zorvik.exe\" \"C:\\Мои игры\\Архив.lod\"",
       {"C:\\Мои игры\\Архив.lod"}},
      {L"zorvik.exe -- -a.lod b.lod", {"--", "-a.lod", "b.lod"}},
      {L"zorvik.exe \"\"", {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineArguments(c.line), c.args);
  }
}

}  // namespace
