#include "app/usage_host.hpp"

namespace veltra {

std::string_view HostUsageText() {
  return "Files and environment:\n"
         "  journals are kept in $XDG_STATE_HOME/veltra (else ~/.local/state/veltra)\n"
         "  VELTRA_DRIVE_C=/srv/bbs/c  the folder of DOS drive C: in the board's paths\n"
         "                     (else the nearest folder above this one holding the path)\n"
         "  NO_COLOR, TERM, VELTRA_CHARSET (utf-8, cp437, ascii): how screens are sent\n";
}

std::string_view HostStopStatusText() {
  return "128+n stopped by signal n.\n";
}

std::string_view HostManualName() {
  return "veltra(1)";
}

bool IsHostHelpWord(std::string_view /*word*/) {
  return false;  // "/?" is a path here
}

std::optional<std::string> HostBoardValueProblem(std::string_view /*folder*/) {
  return std::nullopt;  // sh keeps every byte of a quoted word
}

}  // namespace veltra
