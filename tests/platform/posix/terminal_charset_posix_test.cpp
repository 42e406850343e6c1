// The terminal's character set on POSIX, as VELTRA_CHARSET names it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/posix/terminal_charset_posix.hpp"
#include "platform/terminal_charset.hpp"

namespace veltra::platform {
namespace {

// VELTRA_CHARSET for the length of a test, and what it was put back after.
class CharsetVariable {
 public:
  explicit CharsetVariable(const char* value) {
    if (const char* old = ::getenv("VELTRA_CHARSET")) saved_ = old;
    ::setenv("VELTRA_CHARSET", value, 1);
  }
  ~CharsetVariable() {
    if (saved_) {
      ::setenv("VELTRA_CHARSET", saved_->c_str(), 1);
    } else {
      ::unsetenv("VELTRA_CHARSET");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(ProcessCharset, Utf8ReadsGlyphsAndPassesBytesToo) {
  CharsetVariable charset("utf-8");
  TerminalCharset process = ProcessCharset();
  EXPECT_TRUE(process.typed_as_bytes);
  EXPECT_EQ(process.read("Sub\xC3\x9F"), "Sub\xE1");
  EXPECT_EQ(ShownBoardText(process, "Sub\xE1"), "Sub\xC3\x9F");
}

TEST(ProcessCharset, TheCodePageItselfReadsBytesAndNeverSendsAC1Control) {
  CharsetVariable charset("cp437");
  TerminalCharset process = ProcessCharset();
  EXPECT_EQ(process.read("Sub\xE1"), "Sub\xE1");
  EXPECT_EQ(ShownBoardText(process, "Sub\xE1"), "Sub\xE1");
  EXPECT_EQ(ShownBoardText(process,
                           "a\x9B"
                           "b"),
            "a\\x9Bb");
}

TEST(ProcessCharset, AsciiHasNoGlyphAboveItsOwn) {
  CharsetVariable charset("ascii");
  TerminalCharset process = ProcessCharset();
  EXPECT_EQ(process.read("Sub\xC3\x9F"), std::nullopt);
  EXPECT_EQ(process.read("Normal"), "Normal");
  EXPECT_EQ(ShownBoardText(process, "Sub\xE1"), "Sub\\xE1");
}

// Another 8-bit set, as a Latin-1 locale names it: each character converted to its glyph.
TEST(ProcessCharset, Latin1ReadsItsOwnBytesAsGlyphs) {
  TerminalCharset process = CharsetForCodeset("ISO-8859-1");
  EXPECT_EQ(process.read("Sub\xDF"), "Sub\xE1");
  EXPECT_EQ(ShownBoardText(process, "Sub\xE1"), "Sub\xDF");
  EXPECT_EQ(ShownBoardText(process, "\xC9"), "\\xC9");  // a box corner Latin-1 lacks
}

}  // namespace
}  // namespace veltra::platform
