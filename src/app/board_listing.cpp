#include "app/board_listing.hpp"

#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/main_sequence.hpp"
#include "app/output.hpp"
#include "choosing/command_selection.hpp"
#include "choosing/listed_name.hpp"
#include "choosing/menu_letters.hpp"
#include "reports/error_trap.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

std::string Line(const std::string& kind, const std::string& key, const std::string& name,
                 std::int64_t users) {
  return kind + "\t" + key + "\t" + name + "\t" + std::to_string(users) + "\n";
}

}  // namespace

std::string BoardListing(RunState& run, const BoardCounts& counts,
                         const platform::TerminalCharset& charset) {
  std::string listing = "kind\tkey\tname\tusers\n";
  for (int j = 0; j <= run.last_level; ++j) {
    listing += Line("level", std::to_string(run.level_numbers[static_cast<std::size_t>(j)]),
                    ListedName(charset, ShownLevelName(run, j)),
                    counts.level_users[static_cast<std::size_t>(j)]);
  }
  auto protocol_line = [&](const char* kind, int i) {
    const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
    return Line(kind, platform::ShownBoardText(charset, entry.letter),
                ListedName(charset, StripTrailingBlanks(entry.name)),
                counts.protocol_users[static_cast<std::size_t>(i)]);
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
  int status = RunProgram(program, [&counts](Program& run) {
    OpenTitleScreen(run);
    ReadBoardFiles(run);
    counts = CountBoardUsers(run);
    return RunEnd::kDone;
  });
  if (status != 0) {
    std::fputs(SummaryWithoutConsole(program, status).c_str(), err);
    return status;
  }
  Output out(out_stream);
  out.Print(BoardListing(program.run, counts, command.charset));
  if (!out.lost()) return 0;
  std::fputs(out.LostText().c_str(), err);
  return 1;
}

}  // namespace veltra
