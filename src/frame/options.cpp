/*
 * Sorts the command line into a request and answers the ones that need no run. Parsing prints
 * nothing: it returns the request with any complaint already made printable, and AnswerCommandLine
 * later picks the stream and the exit status. Both work without the Program state.
 */
#include "frame/options.hpp"

#include <string_view>

#include "frame/version.hpp"

namespace veltra {

namespace {

// Kept apart from 1, so a calling script can tell bad arguments from a failed run.
constexpr int kUsageErrorStatus = 2;

// Printed for --help and also after a usage error. The exit statuses and search order it promises
// are carried out elsewhere in the program, so a change there needs one here.
constexpr std::string_view kUsage =
    "usage: veltra [--help | --version]\n"
    "\n"
    "Changes the default file-transfer protocol in the user records of a Wildcat! 3.x board.\n"
    "Tag security levels and protocols in two lists, pick the replacement protocol by its\n"
    "letter, and every user record whose level and protocol are both tagged gets the new\n"
    "protocol: one byte of the record is rewritten in ALLUSERS.DAT. Back that file up first.\n"
    "\n"
    "Run it without arguments in a terminal of at least 80x24, from the board's folder:\n"
    "MAKEWILD.DAT and SECLEVEL.DAT are looked for in the current folder, then along PATH;\n"
    "ALLUSERS.DAT in the user-file folder that MAKEWILD.DAT names. File names are matched\n"
    "without regard to case.\n"
    "\n"
    "Environment:\n"
    "  PATH              folders searched for MAKEWILD.DAT and SECLEVEL.DAT\n"
    "  VELTRA_DRIVE_<X>  host folder that stands for DOS drive X: (VELTRA_DRIVE_C=/srv/bbs/c);\n"
    "                    without it, the nearest folder above the current one that holds\n"
    "                    the rest of the DOS path\n"
    "  NO_COLOR          set and not empty: no colours\n"
    "  TERM              the terminal type, for its keys and whether it shows colours\n"
    "\n"
    "Exit status: 0 normal end (also when nothing was chosen or the run was cancelled);\n"
    "1 after an error report, or when standard input and output are not a terminal of at\n"
    "least 80x24; 2 for bad arguments; 128+n when stopped by signal n (130 for Ctrl-C).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See veltra(1).\n";

// An argument goes back to the operator's terminal: anything but printable ASCII is shown as
// \xHH, so an argument cannot carry an escape sequence to it.
std::string Printable(std::string_view argument) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : argument) {
    auto code = static_cast<unsigned char>(c);
    // The backslash is escaped as well, so a typed \x41 is shown as \x5Cx41 and cannot be taken
    // for an escaped byte. The unsigned code keeps bytes from 0x80 up out of the negative range,
    // where the shifts below would index outside kHex. ESC, 0x1B, splits into 1 and B and is shown
    // as \x1B.
    if (code >= 0x20 && code < 0x7F && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[code >> 4];
      shown += kHex[code & 0x0F];
    }
  }
  return shown;
}

CommandLine UsageError(std::string complaint) {
  return {CommandRequest::kUsageError, std::move(complaint)};
}

bool WriteAll(std::FILE* stream, std::string_view text) {
  // fwrite may only fill the stream's buffer, so an error such as a full disk can first appear at
  // the flush. The flush runs even after a short write, and both must succeed.
  bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  // A default CommandLine carries kRun.
  if (arguments.empty()) return {};
  std::string_view first = arguments[0];
  // The count is tested before the options, so "--help extra" is a usage error too; the complaint
  // quotes the first argument.
  if (arguments.size() > 1) {
    return UsageError("too many arguments, beginning with '" + Printable(first) + "'");
  }
  if (first == "--help") return {CommandRequest::kHelp, {}};
  if (first == "--version") return {CommandRequest::kVersion, {}};
  // The known options have been dealt with above, so whatever still begins with a dash is unknown,
  // a lone "-" included.
  if (first.starts_with("-")) return UsageError("unknown option '" + Printable(first) + "'");
  return UsageError("takes no arguments, not '" + Printable(first) + "'");
}

std::string UsageText() {
  return std::string(kUsage);
}

std::string VersionText() {
  return "veltra " + std::string(ProgramVersion()) + " (build " + std::string(ProgramBuild()) +
         ")\n";
}

int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err) {
  std::string answer;
  // kRun gives 0 just as an answered --help does, so the caller must look at the request, not the
  // status, to decide whether to go on with the run.
  switch (command.request) {
    case CommandRequest::kRun:
      return 0;
    case CommandRequest::kHelp:
      answer = UsageText();
      break;
    case CommandRequest::kVersion:
      answer = VersionText();
      break;
    case CommandRequest::kUsageError:
      // The outcome of this write is not looked at: the status is 2 either way.
      WriteAll(err, "veltra: " + command.complaint + "\n" + UsageText());
      return kUsageErrorStatus;
  }
  // A lost answer counts as a failure, so a script that redirects --version to a full disk gets 1
  // instead of 0.
  if (!WriteAll(out, answer)) {
    WriteAll(err, "veltra: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace veltra
