#include <gtest/gtest.h>

#include "app/options.hpp"

namespace veltra {
namespace {

TEST(Printable, ShowsControlAndHighBytesAsEscapesAndKeepsPathSeparators) {
  struct Case {
    std::string_view text;
    std::string shown;
  } const cases[] = {
      {"plain text", "plain text"},
      {"C:\\WILDCAT\\ALLUSERS.DAT", "C:\\WILDCAT\\ALLUSERS.DAT"},
      {"/home/sysop/board", "/home/sysop/board"},
      {"ESC\x1b[2J", "ESC\\x1B[2J"},
      {"caf\xc3\xa9", "caf\\xC3\\xA9"},
      {"C:\\x1B", "C:\\x5Cx1B"},  // a real backslash before x cannot pass for an escape
      {"ends\\", "ends\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace veltra
