// Typed words read as code page 437 glyphs, and board text shown for a terminal, whatever the
// host: the UTF-8 form every host can use.
#include "platform/terminal_charset.hpp"

#include <gtest/gtest.h>

namespace veltra::platform {
namespace {

TEST(TypedWords, AreReadAsTheGlyphsTheListShows) {
  EXPECT_EQ(Cp437FromUtf8("Sub\xC3\x9F"), "Sub\xE1");  // ß is E1h
  EXPECT_EQ(Cp437FromUtf8("\xC3\x84ltere"),
            "\x8E"
            "ltere");                                // Ä
  EXPECT_EQ(Cp437FromUtf8("\xE2\x98\xBA"), "\x01");  // the PC's smiling face
  EXPECT_EQ(Cp437FromUtf8("\xE2\x8C\x82"), "\x7F");  // and its house
  EXPECT_EQ(Cp437FromUtf8("Normal"), "Normal");
}

TEST(TypedWords, WithoutAGlyphOrNotUtf8HaveNoReading) {
  EXPECT_EQ(Cp437FromUtf8("\xE2\x82\xAC"), std::nullopt);  // the euro sign
  EXPECT_EQ(Cp437FromUtf8("Sub\xE1"), std::nullopt);       // code page bytes, not UTF-8
  EXPECT_EQ(Cp437FromUtf8("\xC1\x81"), std::nullopt);      // an over-long A
  EXPECT_EQ(Cp437FromUtf8("\xC3"), std::nullopt);          // cut short
  EXPECT_EQ(Cp437FromUtf8("\xF0\x9F\x98\x80"), std::nullopt);
}

TEST(ShownBoardText, EscapesWhatCouldSplitALineOrDriveTheTerminal) {
  TerminalCharset utf8 = Utf8Charset(true);
  EXPECT_EQ(ShownBoardText(utf8, "Sub\xE1"), "Sub\xC3\x9F");
  EXPECT_EQ(ShownBoardText(utf8, "a\tb\x1B[2J\x7F"), "a\\x09b\\x1B[2J\\x7F");
  EXPECT_EQ(ShownBoardText(utf8, "C:\\xy\\z"), "C:\\x5Cxy\\z");
  TerminalCharset narrow = utf8;
  narrow.show = [](char32_t) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(ShownBoardText(narrow, "Sub\xE1!"), "Sub\\xE1!");
}

}  // namespace
}  // namespace veltra::platform
