// The command line, read with getopt_long. Without options the interactive run starts;
// --levels, --protocols and --to make it a batch run without a terminal; --undo takes a run
// back; --list prints what a board offers. --help and --version answer on standard output and end,
// before the terminal is set up or any file is looked at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/terminal_charset.hpp"
#include "runtime/printable.hpp"

namespace veltra {

enum class CommandRequest {
  kRun,
  kBatch,
  kUndo,
  kList,
  kJournals,
  kPrune,
  kHelp,
  kVersion,
  kUsageError
};

struct CommandLine {
  CommandRequest request = CommandRequest::kRun;
  std::string complaint;  // for kUsageError: what was wrong, safe to print on a terminal

  bool dry_run = false;
  bool verbose = false;
  bool no_journal = false;
  std::optional<std::string> journal_file;  // --journal FILE
  std::optional<std::string> board_folder;  // --board DIR
  std::optional<std::string> undo_journal;  // --undo JOURNAL; none with --undo alone
  bool list_names_only = false;             // --list=names
  std::optional<std::int64_t> keep;         // --prune --keep N
  std::optional<std::int64_t> older_than;   // --prune --older-than DAYS
  // Batch mode's words as given: every --levels and --protocols value adds to its list.
  std::vector<std::string> levels;
  std::vector<std::string> protocols;
  std::string replacement;
  // How the words were typed, and how board text is printed back: main sets the terminal's.
  platform::TerminalCharset charset = platform::Utf8Charset(true);
};

// The arguments after the program name.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

std::string UsageText();
std::string VersionText();

// The two lines of a usage error: the complaint, then where to find help.
std::string UsageErrorText(const std::string& complaint);
inline constexpr int kUsageErrorStatus = 2;

// Prints the answer to kHelp, kVersion or kUsageError (help and version on `out`, a usage
// error on `err`) and returns the exit status: 0, or 2 for a usage error, or 1 when `out`
// could not be written.
int AnswerCommandLine(const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
