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
  for (const char* part : {"XDG", "VELTRA_DRIVE_", "~/", "veltra(1)", "signal", "128+n"}) {
    EXPECT_EQ(text.find(part), std::string::npos) << part;
  }
}

// A stopped run's statuses are the console's: Ctrl-C or Ctrl-Break, the window closed.
TEST(UsageText, GivesTheWindowsStatusesOfAStoppedRun) {
  std::string text = UsageText();
  EXPECT_NE(text.find("2 bad arguments; 130 Ctrl-C or Ctrl-Break, 143 the\nconsole window closed"),
            std::string::npos)
      << text;
}

// cmd's own ways: /? asks for help; a --board value whose last backslash took the closing
// quote for a character of its own is told how to write it.
TEST(WindowsCommandLine, TakesSlashQuestionMarkForHelpAndTellsOfAStrayQuote) {
  const char* help[] = {"/?"};
  EXPECT_EQ(ParseCommandLine(help).request, CommandRequest::kHelp);
  const char* board[] = {"--board", "C:\\WILDCAT\"", "--list"};
  CommandLine command = ParseCommandLine(board);
  EXPECT_EQ(command.request, CommandRequest::kUsageError);
  EXPECT_NE(command.complaint.find("without its last backslash (--board \"C:\\WILDCAT\")"),
            std::string::npos)
      << command.complaint;
}

}  // namespace
}  // namespace veltra
