/*
 * Supplies the Windows wording of the host-dependent help texts, as views of string literals that
 * stay valid for the whole run.
 */
#include "app/usage_host.hpp"

namespace veltra {

std::string_view HostUsageText() {
  return "Files:\n"
         "  journals are kept in %LOCALAPPDATA%\\veltra\n"
         "  drive letters in the board's paths (C:\\WILDCAT\\ALLUSERS.DAT) are the real\n"
         "  drives, with each drive's current folder; PATH is split on ';'\n";
}

std::string_view HostManualName() {
  return "veltra-manual.txt beside veltra.exe";
}

}  // namespace veltra
