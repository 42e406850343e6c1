// Words of a suggested command for cmd: in double quotes where a blank or a sign of cmd's
// needs them; none for a word that holds what cmd reads as its own even inside quotes.
#include <gtest/gtest.h>

#include <string>

#include "app/shell_words.hpp"

namespace veltra {
namespace {

TEST(ShellWords, QuotedForCmdWhereThePathAllows) {
  const struct {
    std::string word;
    std::optional<std::string> quoted;
  } kCases[] = {
      {"C:\\Users\\op\\AppData\\Local\\veltra\\j.vjournal",
       "C:\\Users\\op\\AppData\\Local\\veltra\\j.vjournal"},
      {"C:\\My Board", "\"C:\\My Board\""},
      {"C:\\a(b);c=d", "\"C:\\a(b);c=d\""},
      {"", "\"\""},
      {"C:\\100%", std::nullopt},
      {"C:\\a^b", std::nullopt},
      {"C:\\R&D", std::nullopt},
      {"C:\\Hey!", std::nullopt},
      {"C:\\Jos\xC3\xA9", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(ShellWord(c.word), c.quoted);
  }
}

}  // namespace
}  // namespace veltra
