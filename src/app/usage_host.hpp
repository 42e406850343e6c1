// The lines of --help that differ by host: where journals are kept and how the drive letters
// and folders that board files store become the host's own files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltra {

std::string_view HostUsageText();
// The statuses of a run stopped from outside, ending the --help line that starts with
// "2 bad arguments; " and ending in a line break.
std::string_view HostStopStatusText();
// How the operator opens the manual on this host.
std::string_view HostManualName();
// Whether a word is the host's own way of asking for help (/? on Windows), taken as --help.
bool IsHostHelpWord(std::string_view word);
// What is wrong with a --board value as the host's shell passes it, where the shell's quoting
// has most likely gone astray; nullopt when nothing is.
std::optional<std::string> HostBoardValueProblem(std::string_view folder);

}  // namespace veltra
