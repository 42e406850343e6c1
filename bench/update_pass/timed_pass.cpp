/*
 * Prepares and times one update pass. ReadyForPass comes first; TimePass then takes the start time
 * itself, while the end is written by the DOS layer during the pass. Whatever the pass does after
 * its last commit is therefore left out of the seconds.
 */
#include "timed_pass.hpp"

#include <stdexcept>
#include <string>

#include "app/main_sequence.hpp"
#include "bench_board.hpp"
#include "console/painting.hpp"
#include "platform/failure.hpp"
#include "rewrite/update_pass.hpp"

namespace veltra::bench {

void ReadyForPass(Program& program, const std::filesystem::path& folder, bool journal) {
  PrepareRun(program);
  program.options.keep_journal = journal;
  program.options.journal_file = JournalFile(folder).string();
  OpenTitleScreen(program);
  ClearRows(program.console, 7, 23);
}

LoopResult TimePass(Program& program, const PassClock::time_point& committed_at) {
  LoopResult result;
  PassClock::time_point started = PassClock::now();
  try {
    RunUpdatePass(program);
  } catch (const platform::AbruptEnd&) {
    throw std::runtime_error("the pass ended in an error report");
  }
  // `committed_at` is a reference, read only after the pass; still at its initial value, it means
  // that no commit returned.
  if (committed_at == PassClock::time_point{}) throw std::runtime_error("no commit");
  result.seconds = std::chrono::duration<double>(committed_at - started).count();
  // The completion line: "Operation is complete - N user records were updated."
  std::string row;
  for (int column = 1; column <= 80; ++column) {
    row += static_cast<char>(program.machine.CharacterAt(12, column));
  }
  std::size_t at = row.find(" - ");
  // stoll stops at the first character after the digits, so " - 98 user records" gives 98; a row
  // without the dash gives -1.
  result.records_updated = at == std::string::npos ? -1 : std::stoll(row.substr(at + 3));
  return result;
}

}  // namespace veltra::bench
