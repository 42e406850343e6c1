#include <gtest/gtest.h>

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

}  // namespace
}  // namespace veltra::platform
