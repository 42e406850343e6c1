// Words of a suggested command as sh reads them back: each quoted form, given to sh, is the
// word itself, byte for byte; the forms are printable ASCII, control bytes made by printf.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/shell_words.hpp"

namespace veltra {
namespace {

// What sh makes of the line `printf %s WORD`.
std::string ThroughSh(const std::string& quoted) {
  std::string command = "printf %s " + quoted;
  std::FILE* sh = ::popen(command.c_str(), "r");
  std::string out;
  if (sh == nullptr) return out;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, sh)) > 0;) out.append(buffer, n);
  ::pclose(sh);
  return out;
}

TEST(ShellWords, ShReadsBackTheWordItself) {
  const struct {
    std::string word;
    std::string quoted;
  } kCases[] = {
      {"/home/op/.local/state/veltra/20270104-061852-BOARD.vjournal",
       "/home/op/.local/state/veltra/20270104-061852-BOARD.vjournal"},
      {"/srv/my board", "'/srv/my board'"},
      {"/tmp/$(touch x)", "'/tmp/$(touch x)'"},
      {"it's", "'it'\\''s'"},
      {"tab\there", "'tab'\"$(printf '\\011')\"'here'"},
      {"a\nb", "'a'\"$(printf '\\012\\142')\""},
      {"a\n\nb/c", "'a'\"$(printf '\\012\\012\\142')\"'/c'"},
      {"\xC3\xA9t\xE9", "\"$(printf '\\303\\251')\"'t'\"$(printf '\\351')\""},
      {"", "''"},
      {"`x` \\ \"y\" !z", "'`x` \\ \"y\" !z'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    std::optional<std::string> quoted = ShellWord(c.word);
    ASSERT_TRUE(quoted.has_value());
    EXPECT_EQ(*quoted, c.quoted);
    for (char byte : *quoted) {
      EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "a byte not printable ASCII";
    }
    EXPECT_EQ(ThroughSh(*quoted), c.word);
  }
}

TEST(ShellWords, AWordEndingInALineBreakHasNoFormToPaste) {
  // A command substitution drops the line breaks at its end.
  EXPECT_FALSE(ShellWord("/srv/board\n").has_value());
}

}  // namespace
}  // namespace veltra
