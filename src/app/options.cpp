#include "app/options.hpp"

#include <getopt.h>

#include <string_view>
#include <vector>

#include "frame/version.hpp"

namespace veltra {

namespace {

constexpr std::string_view kUsage =
    "usage: veltra [--board DIR] [--dry-run] [--journal FILE | --no-journal]\n"
    "       veltra --levels LIST --protocols LIST --to LETTER [--board DIR] [--dry-run]\n"
    "              [--verbose] [--journal FILE | --no-journal]\n"
    "       veltra --undo [JOURNAL] [--board DIR] [--journal FILE | --no-journal]\n"
    "       veltra --help | --version\n"
    "\n"
    "Changes the default file-transfer protocol in the user records of a Wildcat! 3.x board.\n"
    "Tag security levels and protocols in two lists, pick the replacement protocol by its\n"
    "letter, and every user record whose level and protocol are both tagged gets the new\n"
    "protocol: one byte of the record is rewritten in ALLUSERS.DAT. Each change is written\n"
    "to a journal first, so that --undo can take the run back.\n"
    "\n"
    "Run it in a terminal of at least 80x24, from the board's folder (or name it with\n"
    "--board): MAKEWILD.DAT and SECLEVEL.DAT are looked for in the current folder, then along\n"
    "PATH; ALLUSERS.DAT in the user-file folder that MAKEWILD.DAT names. File names are\n"
    "matched without regard to case. After the run a summary on standard error names the\n"
    "user file, what changed and the journal.\n"
    "\n"
    "Options:\n"
    "  --board DIR        run as if started in DIR\n"
    "  --dry-run          change nothing: count the records that would change\n"
    "  --journal FILE     write the journal to FILE (a new file) instead of the state folder\n"
    "  --no-journal       keep no journal (the run cannot be undone)\n"
    "  --levels LIST      batch run: the security levels, by number or by name, comma-separated\n"
    "  --protocols LIST   batch run: the protocols by letter, ? for UNKNOWN\n"
    "  --to LETTER        batch run: the replacement protocol by its menu letter\n"
    "  --verbose          batch run: one line for each record changed\n"
    "  --undo [JOURNAL]   put back the bytes a run changed (default: the newest journal of\n"
    "                     the board's user file); records changed since are left and counted\n"
    "  -h, --help         show this text and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "A batch run needs no terminal and prints its summary on standard output.\n"
    "Journals are kept in $XDG_STATE_HOME/veltra (else ~/.local/state/veltra).\n"
    "\n"
    "Undo a run:\n"
    "  veltra --board /srv/bbs --levels 10 --protocols X --to Z\n"
    "  veltra --board /srv/bbs --undo\n"
    "\n"
    "Environment:\n"
    "  PATH              folders searched for MAKEWILD.DAT and SECLEVEL.DAT\n"
    "  VELTRA_DRIVE_<X>  host folder that stands for DOS drive X: (VELTRA_DRIVE_C=/srv/bbs/c);\n"
    "                    without it, the nearest folder above the current one that holds\n"
    "                    the rest of the DOS path\n"
    "  XDG_STATE_HOME    where the journal folder is made\n"
    "  NO_COLOR          set and not empty: no colours\n"
    "  TERM              the terminal type, for its keys and whether it shows colours\n"
    "\n"
    "Exit status: 0 when the run ended normally (also when nothing was chosen, the run was\n"
    "cancelled, or a stop came after the completion line); 1 after an error report, or when\n"
    "standard input and output are not a terminal of at least 80x24; 2 for bad arguments;\n"
    "128+n when stopped by signal n before the run's end (130 for Ctrl-C).\n"
    "\n"
    "See veltra(1).\n";

enum LongOnly {
  kBoard = 256,
  kDryRun,
  kJournal,
  kNoJournal,
  kLevels,
  kProtocols,
  kTo,
  kVerbose,
  kUndo,
};

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"board", required_argument, nullptr, kBoard},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"journal", required_argument, nullptr, kJournal},
    {"no-journal", no_argument, nullptr, kNoJournal},
    {"levels", required_argument, nullptr, kLevels},
    {"protocols", required_argument, nullptr, kProtocols},
    {"to", required_argument, nullptr, kTo},
    {"verbose", no_argument, nullptr, kVerbose},
    {"undo", optional_argument, nullptr, kUndo},
    {nullptr, 0, nullptr, 0},
};

CommandLine UsageError(std::string complaint) {
  CommandLine command;
  command.request = CommandRequest::kUsageError;
  command.complaint = std::move(complaint);
  return command;
}

bool WriteAll(std::FILE* stream, std::string_view text) {
  bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

// The option as the operator wrote it, for a complaint about it.
std::string WrittenOption(const char* argument) {
  std::string_view text = argument ? argument : "";
  std::size_t equals = text.find('=');
  if (text.starts_with("--") && equals != std::string_view::npos) text = text.substr(0, equals);
  return Printable(text);
}

// What the options ask for, once they are all read.
CommandLine Settle(CommandLine command, const std::vector<std::string>& operands, bool help,
                   bool version, bool undo, bool any_batch) {
  if (help) {
    command.request = CommandRequest::kHelp;
    return command;
  }
  if (version) {
    command.request = CommandRequest::kVersion;
    return command;
  }
  if (undo && !operands.empty()) {
    if (command.undo_journal && !command.undo_journal->empty()) {
      return UsageError("--undo takes one journal, not also '" + Printable(operands[0]) + "'");
    }
    if (operands.size() > 1) {
      return UsageError("--undo takes one journal, not also '" + Printable(operands[1]) + "'");
    }
    command.undo_journal = operands[0];
  } else if (!operands.empty()) {
    return UsageError("takes no arguments, not '" + Printable(operands[0]) + "'");
  }
  if (command.journal_file && command.no_journal) {
    return UsageError("--journal and --no-journal exclude each other");
  }
  if (command.journal_file && command.journal_file->empty()) {
    return UsageError("--journal needs a file name");
  }
  if (command.board_folder && command.board_folder->empty()) {
    return UsageError("--board needs a folder");
  }
  if (undo) {
    if (any_batch)
      return UsageError(
          "--undo takes back a run: --levels, --protocols and --to "
          "do not go with it");
    if (command.dry_run) return UsageError("--undo does not go with --dry-run");
    if (command.verbose) return UsageError("--undo does not go with --verbose");
    command.request = CommandRequest::kUndo;
    return command;
  }
  if (any_batch) {
    const std::pair<const char*, const std::string*> needed[] = {
        {"--levels", &command.levels},
        {"--protocols", &command.protocols},
        {"--to", &command.replacement}};
    for (const auto& [name, value] : needed) {
      if (value->empty()) return UsageError(std::string("a batch run needs ") + name);
    }
    command.request = CommandRequest::kBatch;
    return command;
  }
  if (command.verbose)
    return UsageError("--verbose is for a batch run (--levels, --protocols, --to)");
  command.request = CommandRequest::kRun;
  return command;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  // getopt_long wants argv as main has it; it reorders the pointers, never the texts.
  std::vector<std::string> texts = {"veltra"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(texts.size());

  CommandLine command;
  bool help = false;
  bool version = false;
  bool undo = false;
  bool any_batch = false;
  // getopt keeps its place in globals: 0 starts it afresh, and its own messages stay off.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index_before = optind == 0 ? 1 : optind;
    int code = getopt_long(argc, argv.data(), ":hV", kOptions, nullptr);
    if (code == -1) break;
    const char* written = index_before < argc ? argv[static_cast<std::size_t>(index_before)] : "";
    switch (code) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case kBoard:
        command.board_folder = optarg;
        break;
      case kDryRun:
        command.dry_run = true;
        break;
      case kJournal:
        command.journal_file = optarg;
        break;
      case kNoJournal:
        command.no_journal = true;
        break;
      case kLevels:
        command.levels = optarg;
        any_batch = true;
        if (command.levels.empty()) return UsageError("--levels needs a list of levels");
        break;
      case kProtocols:
        command.protocols = optarg;
        any_batch = true;
        if (command.protocols.empty()) return UsageError("--protocols needs a list of letters");
        break;
      case kTo:
        command.replacement = optarg;
        any_batch = true;
        if (command.replacement.empty()) return UsageError("--to needs a protocol letter");
        break;
      case kVerbose:
        command.verbose = true;
        break;
      case kUndo:
        undo = true;
        command.undo_journal = optarg ? optarg : "";
        break;
      case ':':
        return UsageError("option '" + WrittenOption(written) + "' needs a value");
      default:
        if (optopt != 0 && !std::string_view(written).starts_with("--")) {
          return UsageError("unknown option '-" +
                            Printable(std::string(1, static_cast<char>(optopt))) + "'");
        }
        return UsageError("unknown option '" + WrittenOption(written) + "'");
    }
  }
  std::vector<std::string> operands;
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return Settle(std::move(command), operands, help, version, undo, any_batch);
}

std::string UsageText() {
  return std::string(kUsage);
}

std::string VersionText() {
  return "veltra " + std::string(ProgramVersion()) + " (build " + std::string(ProgramBuild()) +
         ")\n";
}

std::string UsageErrorText(const std::string& complaint) {
  return "veltra: " + complaint + "\nTry 'veltra --help' for more information.\n";
}

int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err) {
  std::string answer;
  switch (command.request) {
    case CommandRequest::kHelp:
      answer = UsageText();
      break;
    case CommandRequest::kVersion:
      answer = VersionText();
      break;
    case CommandRequest::kUsageError:
      WriteAll(err, UsageErrorText(command.complaint));
      return kUsageErrorStatus;
    default:
      return 0;
  }
  if (!WriteAll(out, answer)) {
    WriteAll(err, "veltra: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace veltra
