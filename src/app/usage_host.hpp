// The lines of --help that differ by host: where journals are kept and how the drive letters
// and folders that board files store become the host's own files.
#pragma once

#include <string_view>

namespace veltra {

std::string_view HostUsageText();
// How the operator opens the manual on this host.
std::string_view HostManualName();

}  // namespace veltra
