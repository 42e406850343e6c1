#include "app/options.hpp"

#include <getopt.h>

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ascii.hpp"

#include "frame/version.hpp"

namespace veltra {

namespace {

constexpr std::string_view kUsage =
    "usage: veltra [--board DIR] [--dry-run] [--journal FILE | --no-journal]\n"
    "       veltra --levels LIST --protocols LIST --to LETTER [--board DIR] [--dry-run]\n"
    "              [--verbose] [--journal FILE | --no-journal]\n"
    "       veltra --undo [JOURNAL] [--board DIR] [--journal FILE | --no-journal]\n"
    "       veltra --list [--board DIR]\n"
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
    "                     (given again, adds to the list)\n"
    "  --protocols LIST   batch run: the protocols by letter or by name (? or UNKNOWN for\n"
    "                     UNKNOWN), comma-separated (given again, adds to the list)\n"
    "  --to LETTER        batch run: the replacement protocol by its menu letter\n"
    "  --verbose          batch run: one line for each record changed\n"
    "  --list             print the board's levels, protocols and menu letters, tab-separated\n"
    "  --undo [JOURNAL]   put back the bytes a run changed (default: the newest journal of\n"
    "                     the board's user file); records changed since are left and counted\n"
    "  -h, --help         show this text and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "A batch run needs no terminal and prints its summary on standard output. A word that\n"
    "names no entry of the board, or more than one, is refused (status 2) with the\n"
    "candidates, and nothing is changed. Standard output closed during the pass does not\n"
    "stop it: the output lost is said on standard error (status 1).\n"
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
    "  VELTRA_CHARSET    utf-8, cp437 or ascii: the terminal's character set, for the screens,\n"
    "                    the batch words and --list (else the locale's, LC_ALL or LANG)\n"
    "\n"
    "Exit status: 0 when the run ended normally (also when nothing was chosen, the run was\n"
    "cancelled, or a stop came after the completion line); 1 after an error report, or when\n"
    "standard input and output are not a terminal of at least 80x24, or when a batch run's\n"
    "output was lost; 2 for bad arguments or batch words the board cannot take;\n"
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
  kList,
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
    {"list", no_argument, nullptr, kList},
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

// What the options said, before they are settled into a request.
struct Gathered {
  CommandLine command;
  bool help = false;
  bool version = false;
  bool undo = false;
  bool list = false;
  bool any_batch = false;
};

// The --to letter: given twice, it must be the same letter (in either case).
std::optional<std::string> TakeReplacement(CommandLine& command, std::string value) {
  if (value.empty()) return "--to needs a protocol letter";
  if (!command.replacement.empty() &&
      ascii::ToUpper(command.replacement) != ascii::ToUpper(value)) {
    return "--to given twice, as '" + Printable(command.replacement) + "' and '" +
           Printable(value) + "': a batch run has one replacement";
  }
  command.replacement = std::move(value);
  return std::nullopt;
}

// Takes one option into `gathered`; the complaint when it cannot be taken.
std::optional<std::string> TakeOption(int code, const char* value, Gathered& gathered) {
  CommandLine& command = gathered.command;
  std::string text = value ? value : "";
  bool batch_word = code == kLevels || code == kProtocols || code == kTo;
  gathered.any_batch = gathered.any_batch || batch_word;
  switch (code) {
    case 'h':
      gathered.help = true;
      break;
    case 'V':
      gathered.version = true;
      break;
    case kBoard:
      command.board_folder = text;
      break;
    case kDryRun:
      command.dry_run = true;
      break;
    case kJournal:
      command.journal_file = text;
      break;
    case kNoJournal:
      command.no_journal = true;
      break;
    case kLevels:
      if (text.empty()) return "--levels needs a list of levels";
      command.levels.push_back(text);
      break;
    case kProtocols:
      if (text.empty()) return "--protocols needs a list of protocols";
      command.protocols.push_back(text);
      break;
    case kTo:
      return TakeReplacement(command, text);
    case kVerbose:
      command.verbose = true;
      break;
    case kUndo:
      gathered.undo = true;
      command.undo_journal = text;
      break;
    case kList:
      gathered.list = true;
      break;
  }
  return std::nullopt;
}

std::optional<std::string> OperandsProblem(Gathered& gathered,
                                           const std::vector<std::string>& operands) {
  CommandLine& command = gathered.command;
  if (gathered.undo && !operands.empty()) {
    if (command.undo_journal && !command.undo_journal->empty()) {
      return "--undo takes one journal, not also '" + Printable(operands[0]) + "'";
    }
    if (operands.size() > 1) {
      return "--undo takes one journal, not also '" + Printable(operands[1]) + "'";
    }
    command.undo_journal = operands[0];
  } else if (!operands.empty()) {
    return "takes no arguments, not '" + Printable(operands[0]) + "'";
  }
  if (command.journal_file && command.no_journal) {
    return "--journal and --no-journal exclude each other";
  }
  if (command.journal_file && command.journal_file->empty()) return "--journal needs a file name";
  if (command.board_folder && command.board_folder->empty()) return "--board needs a folder";
  return std::nullopt;
}

// The kind of run, once the options are known to fit together; the complaint when not.
std::variant<CommandRequest, std::string> RequestOf(const Gathered& gathered) {
  const CommandLine& command = gathered.command;
  if (gathered.list) {
    if (gathered.undo || gathered.any_batch || command.dry_run || command.verbose ||
        command.journal_file || command.no_journal) {
      return std::string("--list writes nothing and goes only with --board");
    }
    return CommandRequest::kList;
  }
  if (gathered.undo) {
    if (gathered.any_batch) {
      return std::string(
          "--undo takes back a run: --levels, --protocols and --to do not go with it");
    }
    if (command.dry_run) return std::string("--undo does not go with --dry-run");
    if (command.verbose) return std::string("--undo does not go with --verbose");
    return CommandRequest::kUndo;
  }
  if (gathered.any_batch) {
    if (command.levels.empty()) return std::string("a batch run needs --levels");
    if (command.protocols.empty()) return std::string("a batch run needs --protocols");
    if (command.replacement.empty()) return std::string("a batch run needs --to");
    return CommandRequest::kBatch;
  }
  if (command.verbose) {
    return std::string("--verbose is for a batch run (--levels, --protocols, --to)");
  }
  return CommandRequest::kRun;
}

// What the options ask for, once they are all read.
CommandLine Settle(Gathered gathered, const std::vector<std::string>& operands) {
  CommandLine& command = gathered.command;
  if (gathered.help || gathered.version) {
    command.request = gathered.help ? CommandRequest::kHelp : CommandRequest::kVersion;
    return command;
  }
  if (std::optional<std::string> problem = OperandsProblem(gathered, operands)) {
    return UsageError(*problem);
  }
  std::variant<CommandRequest, std::string> request = RequestOf(gathered);
  if (auto* problem = std::get_if<std::string>(&request)) return UsageError(*problem);
  command.request = std::get<CommandRequest>(request);
  return command;
}

// The complaint about an option getopt_long does not know.
std::string UnknownOption(const char* written) {
  if (optopt != 0 && !std::string_view(written).starts_with("--")) {
    return "unknown option '-" + Printable(std::string(1, static_cast<char>(optopt))) + "'";
  }
  return "unknown option '" + WrittenOption(written) + "'";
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

  Gathered gathered;
  // getopt keeps its place in globals: 0 starts it afresh, and its own messages stay off.
  optind = 0;
  opterr = 0;
  for (;;) {
    int index_before = optind == 0 ? 1 : optind;
    int code = getopt_long(argc, argv.data(), ":hV", kOptions, nullptr);
    if (code == -1) break;
    const char* written = index_before < argc ? argv[static_cast<std::size_t>(index_before)] : "";
    if (code == ':') return UsageError("option '" + WrittenOption(written) + "' needs a value");
    if (code == '?') return UsageError(UnknownOption(written));
    if (std::optional<std::string> complaint = TakeOption(code, optarg, gathered)) {
      return UsageError(*complaint);
    }
  }
  std::vector<std::string> operands;
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return Settle(std::move(gathered), operands);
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
