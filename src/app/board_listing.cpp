#include "app/board_listing.hpp"

#include <optional>

#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/main_sequence.hpp"
#include "app/output.hpp"
#include "app/summary_lines.hpp"
#include "boardfiles/board_configuration.hpp"
#include "boardfiles/security_levels.hpp"
#include "choosing/command_selection.hpp"
#include "choosing/listed_name.hpp"
#include "choosing/menu_letters.hpp"
#include "reports/error_trap.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

std::string Line(const std::string& kind, const std::string& key, const std::string& name,
                 std::optional<std::int64_t> users) {
  return kind + "\t" + key + "\t" + name + (users ? "\t" + std::to_string(*users) : "") + "\n";
}

// What a names listing reads: the two board files, not the user file.
void ReadNamesOnly(Program& program) {
  ReadBoardConfiguration(program);
  ReadSecurityLevels(program);
}

}  // namespace

std::string BoardListing(RunState& run, const BoardCounts* counts,
                         const platform::TerminalCharset& charset) {
  std::string listing = counts ? "kind\tkey\tname\tusers\n" : "kind\tkey\tname\n";
  auto users = [counts](const auto& field, int index) -> std::optional<std::int64_t> {
    if (counts == nullptr) return std::nullopt;
    return (counts->*field)[static_cast<std::size_t>(index)];
  };
  for (int j = 0; j <= run.last_level; ++j) {
    listing +=
        Line("level", std::to_string(run.level_numbers[static_cast<std::size_t>(j)]),
             ListedName(charset, ShownLevelName(run, j)), users(&BoardCounts::level_users, j));
  }
  auto protocol_line = [&](const char* kind, int i) {
    const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
    return Line(kind, platform::ShownBoardText(charset, entry.letter),
                ListedName(charset, StripTrailingBlanks(entry.name)),
                users(&BoardCounts::protocol_users, i));
  };
  for (int i = 0; i <= run.last_protocol; ++i) {
    const std::string& letter = run.protocol_table[static_cast<std::size_t>(i)].letter;
    // An unassigned slot is no protocol, and counts as UNKNOWN.
    if (letter != " " && !letter.empty()) listing += protocol_line("protocol", i);
  }
  std::string offered = OfferedLetters(run);
  for (std::size_t k = 0; k < offered.size(); ++k) {
    // A letter two entries show chooses the first of them, once.
    if (offered.find(offered[k]) != k) continue;
    listing += protocol_line("menu", MenuChoice(run, std::string(1, offered[k])));
  }
  return listing;
}

int RunList(Program& program, const CommandLine& command, std::FILE* out_stream, std::FILE* err) {
  program.options = OptionsOf(command);
  // A listing changes nothing, so it has nothing to journal: not even the journal's folder is
  // looked for. It reads: the user file is opened for reading only, and no lock is taken.
  program.options.keep_journal = false;
  program.options.dry_run = true;
  BoardCounts counts;
  bool names_only = command.list_names_only;
  int status = RunProgram(program, [&counts, names_only](Program& run) {
    OpenTitleScreen(run);
    if (names_only) {
      ReadNamesOnly(run);
    } else {
      ReadBoardFiles(run);
      counts = CountBoardUsers(run);
    }
    return RunEnd::kDone;
  });
  if (status != 0) {
    std::fputs(SummaryWithoutConsole(program, status).c_str(), err);
    return status;
  }
  Output out(out_stream);
  out.Print(BoardListing(program.run, names_only ? nullptr : &counts, command.charset));
  if (!out.lost()) return 0;
  std::fputs(FittedLines(out.LostText()).c_str(), err);
  return 1;
}

}  // namespace veltra
