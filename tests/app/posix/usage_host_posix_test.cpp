// On POSIX --help tells of the XDG state folder and the VELTRA_DRIVE_ mapping of drive letters.
#include <gtest/gtest.h>

#include "app/options.hpp"

namespace veltra {
namespace {

TEST(UsageText, NamesThePosixJournalFolderAndDriveMapping) {
  std::string text = UsageText();
  for (const char* part : {"$XDG_STATE_HOME/veltra", "~/.local/state/veltra", "VELTRA_DRIVE_C=",
                           "veltra(1)", "2 bad arguments; 128+n stopped by signal n.\n"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(text.find("LOCALAPPDATA"), std::string::npos);
}

// Here /? is a file's name like any other, and a folder's name may end with a quote.
TEST(PosixCommandLine, TakesSlashQuestionMarkAndQuotesAsThemselves) {
  const char* help[] = {"/?"};
  EXPECT_EQ(ParseCommandLine(help).request, CommandRequest::kUsageError);
  const char* board[] = {"--board", "/srv/odd\"", "--list"};
  EXPECT_EQ(ParseCommandLine(board).request, CommandRequest::kList);
}

}  // namespace
}  // namespace veltra
