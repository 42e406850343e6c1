// On Windows --help tells of the journal folder under %LOCALAPPDATA% and of real drive letters,
// and nothing of the POSIX host's XDG folders or drive variables.
#include <gtest/gtest.h>

#include "app/options.hpp"

namespace veltra {
namespace {

TEST(UsageText, NamesTheWindowsJournalFolderAndDrives) {
  std::string text = UsageText();
  for (const char* part :
       {"%LOCALAPPDATA%\\veltra", "C:\\WILDCAT\\ALLUSERS.DAT", "real", "veltra-manual.txt"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  for (const char* part : {"XDG", "VELTRA_DRIVE_", "~/", "veltra(1)"}) {
    EXPECT_EQ(text.find(part), std::string::npos) << part;
  }
}

}  // namespace
}  // namespace veltra
