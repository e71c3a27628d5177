// A Windows program's command line split into UTF-8 arguments, as Explorer
// and a console hand it over; both programs take their arguments this way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/errors.h"
#include "archive/io/utf8.h"

namespace {

using lod::io::CommandLineArguments;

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
      {L"zorvik-cli.exe extract a.lod \"out dir\" \"a\\\"b\"", {"extract", "a.lod", "out dir", "a\"b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineArguments(c.line), c.args);
  }
}

// A lone surrogate names no file in UTF-8: the argument is refused, never
// turned into another name.
TEST(CommandLineArgumentsTest, RefusesAnArgumentThatIsNotUnicode) {
  const std::wstring line = std::wstring(L"zorvik-cli.exe list a") + wchar_t(0xD800) + L".lod";
  EXPECT_THROW(CommandLineArguments(line.c_str()), lod::EInOutError);
}

}  // namespace
