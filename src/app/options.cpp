/*
 * Turns the words of the command line into one CommandLine with a single request, and answers the
 * requests that need no run: help, version and a complaint. getopt_long splits the words, each
 * option is gathered with a check of its own value, and only when all are read is the mix judged:
 * operands first, then the kind of run. The first complaint ends the parse and takes the place of
 * all that was gathered. The parse works through getopt's global variables, so two parses must not
 * overlap.
 */
#include "app/options.hpp"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/usage_host.hpp"
#include "platform/ascii.hpp"

#include "runtime/version.hpp"

namespace veltra {

namespace {

// At most 40 lines of at most 80 columns, by what the operator wants to do; the manual page
// says the rest. The host's own lines (where journals are kept, how board paths map to the
// host's files) and the manual's name come from the host's file.
constexpr std::string_view kUsageHead =
    "usage: veltra [--board DIR] [--dry-run] [--journal FILE | --no-journal]\n"
    "       veltra --levels LIST --protocols LIST --to PROTOCOL [OPTION]...\n"
    "       veltra --undo [JOURNAL] [--board DIR]\n"
    "       veltra --list[=names] | --journals [--board DIR]\n"
    "Changes the default transfer protocol in the user records of a Wildcat! 3.x\n"
    "board (ALLUSERS.DAT). Each change is journaled first, so that --undo can take\n"
    "it back.\n"
    "\n"
    "Interactive run (a terminal of at least 80x24):\n"
    "  SPACE tags a level or protocol, ENTER ends a list, ESC at the menu cancels\n"
    "Batch run (no terminal; the summary on standard output):\n"
    "  --levels LIST      security levels by number or name, comma-separated\n"
    "  --protocols LIST   protocols by letter or name, comma-separated (? UNKNOWN)\n"
    "  --to PROTOCOL      the replacement protocol, by its menu letter or name\n"
    "  --verbose          one line for each record changed\n"
    "  a word naming no entry or several is refused (status 2): nothing is changed\n"
    "Changing, in either run:\n"
    "  --dry-run          change nothing: count the records that would change\n"
    "  --journal FILE     write the journal to FILE (a new file)\n"
    "  --no-journal       keep no journal (the run cannot be undone)\n"
    "Undo:\n"
    "  --undo [JOURNAL]   take back the newest run still in force, or JOURNAL\n"
    "  --journals         list the board's journals, newest first\n"
    "  --prune            remove journals no undo needs (--keep N, --older-than DAYS)\n"
    "Board:\n"
    "  --board DIR        run as if started in DIR: MAKEWILD.DAT and SECLEVEL.DAT\n"
    "                     are looked for there, then along PATH\n"
    "  --list             print the board's levels, protocols and letters, with users\n"
    "  --list=names       the same without the users (the user file is not read)\n"
    "Help:\n"
    "  -h, --help         show this text;  -V, --version  show the version\n"
    "\n";

// Stops in the middle of a sentence: UsageText goes on with the host's words on the status after a
// stop, so the closing "; " must stay.
constexpr std::string_view kUsageTail =
    "Exit status: 0 done, nothing chosen or cancelled; 1 an error, no terminal, or\n"
    "batch output lost; 2 bad arguments; ";

// Codes for options that have no letter. They start at 256, above every character code, so that
// none can be taken for 'h' or 'V', or for the ':' and '?' that getopt_long returns for errors.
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
  kJournals,
  kPrune,
  kKeep,
  kOlderThan,
};

// An optional_argument is taken only when joined by '=': "--undo=FILE" brings its value here,
// while in "--undo FILE" the file is left as an operand for OperandsProblem to pick up. The entry
// of nulls ends the table, both for getopt_long and for the loop in NearestOption.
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
    {"list", optional_argument, nullptr, kList},
    {"journals", no_argument, nullptr, kJournals},
    {"prune", no_argument, nullptr, kPrune},
    {"keep", required_argument, nullptr, kKeep},
    {"older-than", required_argument, nullptr, kOlderThan},
    {nullptr, 0, nullptr, 0},
};

// Starts from a fresh CommandLine, so no option gathered before the complaint can be acted on by
// mistake.
CommandLine UsageError(std::string complaint) {
  CommandLine command;
  command.request = CommandRequest::kUsageError;
  command.complaint = std::move(complaint);
  return command;
}

bool WriteAll(std::FILE* stream, std::string_view text) {
  if (stream == nullptr) return false;  // closed when the program started
  bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  // The flush is tried even after a short write, and both must have worked for the text to count
  // as written.
  return std::fflush(stream) == 0 && written;
}

// The option as the operator wrote it, for a complaint about it.
std::string WrittenOption(const char* argument) {
  std::string_view text = argument ? argument : "";
  std::size_t equals = text.find('=');
  // Only the name is kept of a long option with a value: "--colour=red" is complained of as
  // "--colour".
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
  bool journals = false;
  bool prune = false;
  // Set by any one of --levels, --protocols and --to; RequestOf then insists on the other two.
  // --verbose does not set it.
  bool any_batch = false;
};

// The --to letter: given twice, it must be the same letter (in either case).
std::optional<std::string> TakeReplacement(CommandLine& command, std::string value) {
  if (value.empty()) return "--to needs a protocol letter";
  // Letters are compared without regard to case, so "--to z --to Z" passes and the later spelling
  // is kept.
  if (!command.replacement.empty() &&
      ascii::ToUpper(command.replacement) != ascii::ToUpper(value)) {
    return "--to given twice, as '" + Printable(command.replacement) + "' and '" +
           Printable(value) + "': a batch run has one replacement";
  }
  command.replacement = std::move(value);
  return std::nullopt;
}

// --keep N, --older-than DAYS: a count from 0.
std::optional<std::string> TakePruneLimit(std::optional<std::int64_t>& limit, const char* option,
                                          const std::string& text) {
  std::int64_t value = 0;
  // Only digits pass, so a sign or a blank is refused. Nine digits at most keep std::stoll from
  // overflowing: the largest value is 999999999, which still fits 64 bits when a prune turns days
  // into seconds (about 8.6e13).
  bool number = !text.empty() && text.size() <= 9 &&
                text.find_first_not_of("0123456789") == std::string::npos;
  if (number) value = std::stoll(text);
  if (!number) return std::string(option) + " needs a number, not '" + Printable(text) + "'";
  limit = value;
  return std::nullopt;
}

// Takes one option into `gathered`; the complaint when it cannot be taken.
std::optional<std::string> TakeOption(int code, const char* value, Gathered& gathered) {
  CommandLine& command = gathered.command;
  // An option without a value comes with a null pointer, which `text` turns into an empty string.
  // Where "no value" and "an empty value" mean different things, as for --undo and --list, `value`
  // itself has to be tested.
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
      if (std::optional<std::string> problem = HostBoardValueProblem(text)) return *problem;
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
      // Lists add up: "--levels 10 --levels 20" keeps both, in the order given. For --board and
      // --journal the last one given wins.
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
      // A plain --undo leaves the journal unset, which asks for the newest run. "--undo=" sets it
      // to an empty name, which OperandsProblem refuses.
      if (value) command.undo_journal = text;
      break;
    case kList:
      gathered.list = true;
      if (value && text != "names") {
        return "--list takes no value, or =names for the names alone (the user file unread)";
      }
      // A value that got this far can only be "names". The last --list given decides, as the flag
      // is set anew each time.
      command.list_names_only = value != nullptr;
      break;
    case kJournals:
      gathered.journals = true;
      break;
    case kPrune:
      gathered.prune = true;
      break;
    case kKeep:
    case kOlderThan:
      return TakePruneLimit(code == kKeep ? command.keep : command.older_than,
                            code == kKeep ? "--keep" : "--older-than", text);
  }
  return std::nullopt;
}

// Deals with the words left over after the options, then with values that are empty or exclude
// each other. It changes `gathered`: with --undo, a single operand becomes the journal to undo.
// RequestOf relies on these checks having passed.
std::optional<std::string> OperandsProblem(Gathered& gathered,
                                           const std::vector<std::string>& operands) {
  CommandLine& command = gathered.command;
  if (gathered.undo && !operands.empty()) {
    if (command.undo_journal) {
      return "--undo takes one journal, not also '" + Printable(operands[0]) + "'";
    }
    if (operands.size() > 1) {
      return "--undo takes one journal, not also '" + Printable(operands[1]) + "'";
    }
    // Taken over before the test for an empty name below, so that an empty operand after --undo is
    // refused just as "--undo=" is.
    command.undo_journal = operands[0];
  } else if (!operands.empty()) {
    const char* run = gathered.list        ? "--list"
                      : gathered.any_batch ? "a batch run"
                                           : "the interactive run";
    // getopt leaves a word that begins with '-' to the operands only after "--".
    const char* why = operands[0].starts_with("-") ? " (words after '--' are not options)" : "";
    return std::string(run) + " takes no arguments, not '" + Printable(operands[0]) + "'" + why;
  }
  if (command.undo_journal && command.undo_journal->empty()) {
    return "--undo needs a journal's name, or nothing for the newest run";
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
  // The kinds are tried in a fixed order, and the first one asked for settles the request or the
  // complaint. A new kind therefore has to be placed with care: the tests further down count on
  // the earlier kinds having returned.
  if (gathered.list) {
    if (gathered.undo || gathered.any_batch || command.dry_run || command.verbose ||
        command.journal_file || command.no_journal) {
      return std::string("--list writes nothing and goes only with --board");
    }
    return CommandRequest::kList;
  }
  if (gathered.prune) {
    if (gathered.undo || gathered.list || gathered.journals || gathered.any_batch ||
        command.verbose || command.journal_file || command.no_journal) {
      return std::string("--prune goes only with --keep, --older-than, --dry-run and --board");
    }
    return CommandRequest::kPrune;
  }
  // A prune has returned by now, so a limit found here has nothing to apply to.
  if (command.keep || command.older_than) {
    return std::string("--keep and --older-than go with --prune");
  }
  if (gathered.journals) {
    if (gathered.undo || gathered.list || gathered.any_batch || command.dry_run ||
        command.verbose || command.journal_file || command.no_journal) {
      return std::string("--journals writes nothing and goes only with --board");
    }
    return CommandRequest::kJournals;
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
  // One of the three options is enough to make this a batch run, and the first one lacking is
  // named: "--levels 10" alone is told that --protocols is needed.
  if (gathered.any_batch) {
    if (command.levels.empty()) return std::string("a batch run needs --levels");
    if (command.protocols.empty()) return std::string("a batch run needs --protocols");
    if (command.replacement.empty()) return std::string("a batch run needs --to");
    return CommandRequest::kBatch;
  }
  // Without a batch, an undo or a listing only the interactive run is left, and that one does not
  // take --verbose.
  if (command.verbose) {
    return std::string("--verbose is for a batch run (--levels, --protocols, --to)");
  }
  return CommandRequest::kRun;
}

// What the options ask for, once they are all read.
CommandLine Settle(Gathered gathered, const std::vector<std::string>& operands) {
  CommandLine& command = gathered.command;
  // Help goes before version, and both go before the checks on operands and on the mix, so "--help
  // --keep 3" shows the help. An option that could not be taken has already ended the parse before
  // this point.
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

// How many single-letter edits (put in, take out, change, swap two side by side) turn one
// text into the other.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`. Row 0 and
  // column 0 stand for an empty text, where each letter costs one edit; every other cell builds on
  // cells filled before it, and the last one is the answer.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t change = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, change});
      // Two neighbouring letters that match crosswise count as one swap on top of the distance
      // before the pair: "baord" is 1 from "board", where two changes would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The option the operator most likely meant: the one a word is nearest to, when it is near
// (at most two edits, and fewer than half its letters) and no other is as near.
std::optional<std::string> NearestOption(std::string_view written) {
  std::string_view name = written.substr(written.find_first_not_of('-'));
  std::optional<std::string> nearest;
  // One more than the largest distance accepted, as the loop asks for less than `best`. A name of
  // four letters gives (4 + 1) / 2 = 2, so one edit is allowed; five letters give 3, so two are;
  // the cap of 3 holds longer names to two.
  std::size_t best = std::min<std::size_t>(3, (name.size() + 1) / 2);
  bool tie = false;
  for (const option& known : kOptions) {
    if (known.name == nullptr) break;
    std::size_t distance = EditDistance(name, known.name);
    if (distance < best) {
      best = distance;
      nearest = std::string("--") + known.name;
      // A nearer option makes any earlier tie between farther ones meaningless.
      tie = false;
    } else if (distance == best && nearest) {
      // Before a first option has been accepted `best` is only the limit, so a distance equal to
      // it is no tie.
      tie = true;
    }
  }
  if (tie) return std::nullopt;
  return nearest;
}

// The complaint about an option getopt_long does not know, with the one meant when a word is
// near one.
std::string UnknownOption(const char* written) {
  // For an unknown letter getopt_long leaves that letter in optopt. It is named alone because
  // letters can be written together: "-hx" is complained of as "-x". The test for "--" keeps long
  // options out of this branch, since optopt can be set for them as well.
  if (optopt != 0 && !std::string_view(written).starts_with("--")) {
    return "unknown option '-" + Printable(std::string(1, static_cast<char>(optopt))) + "'";
  }
  std::string option = WrittenOption(written);
  std::string complaint = "unknown option '" + option + "'";
  // getopt_long accepts the start of a long name when it fits one option only, such as "--dry". A
  // start that fits several, such as "--journa", ends up here as unknown, and the nearest name,
  // "--journal", is offered.
  if (std::optional<std::string> meant = NearestOption(option)) {
    complaint += "; did you mean '" + *meant + "'?";
  }
  return complaint;
}

}  // namespace

// `arguments` comes without the program's name; getopt_long starts reading after argv[0], so
// "veltra" is put there to fill the place.
CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  // getopt_long wants argv as main has it; it reorders the pointers, never the texts.
  std::vector<std::string> texts = {"veltra"};
  for (const char* argument : arguments) {
    texts.emplace_back(IsHostHelpWord(argument) ? "--help" : argument);
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of `texts`, which must not grow or change from here on.
  // Values handed to TakeOption point there too and are copied by it.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // The closing null pointer is not counted, as with the argc that main receives.
  int argc = static_cast<int>(texts.size());

  Gathered gathered;
  // getopt keeps its place in globals: 0 starts it afresh, and its own messages stay off.
  optind = 0;
  opterr = 0;
  for (;;) {
    // Before the first call optind is still 0, while the first word to read stands at 1.
    int index_before = optind == 0 ? 1 : optind;
    // The ':' in front makes getopt_long return ':' for a missing value instead of '?', which
    // keeps that complaint apart from the one about an unknown option.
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
  // By the time getopt_long returns -1 it has moved the operands behind the options: in "--undo
  // FILE --board DIR" the one word left from optind on is FILE.
  for (int i = optind; i < argc; ++i) operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return Settle(std::move(gathered), operands);
}

std::string UsageText() {
  return std::string(kUsageHead) + std::string(HostUsageText()) + std::string(kUsageTail) +
         std::string(HostStopStatusText()) + "The manual, " + std::string(HostManualName()) +
         ", says the rest.\n";
}

std::string VersionText() {
  return "veltra " + std::string(ProgramVersion()) + " (build " + std::string(ProgramBuild()) +
         ")\n";
}

std::string UsageErrorText(const std::string& complaint) {
  return "veltra: " + complaint + "\nveltra: try 'veltra --help' for more information.\n";
}

// Writes the answer to a request that needs no run and returns the exit status. For the kinds of
// run it writes nothing and returns 0, so the caller has to look at the request, not at the
// status, to know whether a run is still to come.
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
      // The result of this write is not looked at: the status stays that of a usage error even
      // when the complaint cannot be shown.
      WriteAll(err, UsageErrorText(command.complaint));
      return kUsageErrorStatus;
    default:
      return 0;
  }
  // A null `out`, closed when the program started, fails here as a full disk does, so help that
  // nobody could read ends with 1 and not 0.
  if (!WriteAll(out, answer)) {
    WriteAll(err, "veltra: cannot write to standard output\n");
    return 1;
  }
  return 0;
}

}  // namespace veltra
