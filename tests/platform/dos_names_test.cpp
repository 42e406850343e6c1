#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_names.hpp"

namespace veltra::platform {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosPattern, MatchesNameAndExtensionApart) {
  const PatternCase cases[] = {
      {"ALLUSERS.DAT", "allusers.dat", true},
      {"ALLUSERS.DAT", "allusers.dat.bak", false},
      {"MAKEWILD", "MAKEWILD.DAT", false},
      {"*.*", "ALLUSERS.DAT", true},
      {"*.*", "README", true},
      {"*.*", ".profile", true},
      {"*", "board.tar.gz", true},
      {"*.DAT", "allusers.dat", true},
      {"*.DAT", "archive.2024.dat", true},
      {"*.DAT", "allusers.dat.bak", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"FOO.*", "FOO", true},
      {"FOO.", "FOO.TXT", false},
      // A ? at the end of a field also matches the blank padding of a short name.
      {"FOO?????.DAT", "FOO.DAT", true},
      {"SECLEVEL.DA?", "SECLEVEL.DA", true},
      {"F?O", "FO", false},
      {"?.DAT", "AB.DAT", false},
      // Host names longer than 8.3 match by the same rules.
      {"USER*.DAT", "USERS-of-the-quillmoor-board.DAT", true},
      {"*BOARD.DAT", "quillmoorboard.dat", true},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

TEST(DosPattern, SearchAttributeLetsThroughOnlyWhatItAsksFor) {
  using namespace attribute;
  struct Case {
    std::uint8_t search;
    std::uint8_t entry;
    bool admitted;
  } const cases[] = {
      {0x00, kArchive, true},
      {0x00, kArchive | kReadOnly, true},
      {0x00, kHidden, false},
      {0x00, kSystem, false},
      {0x00, kDirectory, false},
      {0xF7, kHidden | kSystem | kDirectory | kReadOnly, true},
      {0xF7, kVolumeLabel, false},
      {kDirectory, kDirectory, true},
      {kHidden, kDirectory | kHidden, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchAdmits(c.search, c.entry), c.admitted)
        << int{c.search} << " / " << int{c.entry};
  }
}

// The rules as a plain recursive reading: slow on many stars, clear to check against.
bool ReferenceMatch(std::string_view pattern, std::string_view field) {
  if (pattern.empty()) return field.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= field.size(); ++skip) {
      if (ReferenceMatch(pattern.substr(1), field.substr(skip))) return true;
    }
    return false;
  }
  if (pattern.front() == '?') {
    return ReferenceMatch(pattern.substr(1), field.empty() ? field : field.substr(1));
  }
  return !field.empty() && pattern.front() == field.front() &&
         ReferenceMatch(pattern.substr(1), field.substr(1));
}

TEST(DosPattern, AgreesWithTheRulesOnEveryShortPatternAndName) {
  const std::string pattern_letters = "*?AB";
  const std::string name_letters = "AB";
  // Every pattern of up to 5 characters against every name of up to 4 (no dots: one field).
  std::vector<std::string> patterns{""}, names{""};
  for (std::size_t length = 0, begin = 0; length < 5; ++length) {
    std::size_t end = patterns.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (char c : pattern_letters) patterns.push_back(patterns[i] + c);
    }
    begin = end;
  }
  for (std::size_t length = 0, begin = 0; length < 4; ++length) {
    std::size_t end = names.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (char c : name_letters) names.push_back(names[i] + c);
    }
    begin = end;
  }
  for (const std::string& pattern : patterns) {
    for (const std::string& name : names) {
      if (name.empty()) continue;
      ASSERT_EQ(MatchesDosPattern(pattern + ".X", name + ".X"), ReferenceMatch(pattern, name))
          << pattern << " against " << name;
    }
  }
}

TEST(DosPattern, ManyStarsFromABoardFileDoNotTakeLong) {
  // A user-file folder of stars in MAKEWILD.DAT reaches the pattern match of the file check;
  // with a match that tried every way of sharing the name out, this would never end.
  std::string stars(57, '*');
  EXPECT_FALSE(MatchesDosPattern(stars + "Z.DAT", "MAKEWILDMAKEWILDMAKEWILD.DAT"));
  EXPECT_TRUE(MatchesDosPattern(stars + "D.DAT", "MAKEWILD.DAT"));
  std::string alternating;
  for (int i = 0; i < 30; ++i) alternating += "*?";
  EXPECT_FALSE(MatchesDosPattern(alternating + "Q", std::string(40, 'A')));
}

}  // namespace
}  // namespace veltra::platform
