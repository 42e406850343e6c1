#include "app/usage_host.hpp"

namespace veltra {

std::string_view HostUsageText() {
  return "Files:\n"
         "  journals are kept in %LOCALAPPDATA%\\veltra\n"
         "  drive letters in the board's paths (C:\\WILDCAT\\ALLUSERS.DAT) are the real\n"
         "  drives, with each drive's current folder; PATH is split on ';'\n";
}

std::string_view HostStopStatusText() {
  // No signals here: the console's own ways of stopping a program, as the manual gives them.
  return "130 Ctrl-C or Ctrl-Break, 143 the\n"
         "console window closed or the session ending.\n";
}

std::string_view HostManualName() {
  return "veltra-manual.txt beside veltra.exe";
}

bool IsHostHelpWord(std::string_view word) {
  return word == "/?" || word == "-?";
}

std::optional<std::string> HostBoardValueProblem(std::string_view folder) {
  // The command line's rules take \" for a quote: "C:\WILDCAT\" reaches the program as
  // C:\WILDCAT" (and a completed folder name ends so). No folder's name ends with a quote.
  if (!folder.ends_with('"')) return std::nullopt;
  return "--board ends with a quote, which no folder's name does: in \"C:\\WILDCAT\\\" the \\\" "
         "is taken for a quote; write the folder without its last backslash (--board "
         "\"C:\\WILDCAT\") or double it (\"C:\\WILDCAT\\\\\")";
}

}  // namespace veltra
