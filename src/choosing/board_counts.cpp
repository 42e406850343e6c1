/*
 * Counts the board's users by level and by protocol in one read-only pass over the user file:
 * whole records are walked window by window from record 1, and a record in use with both names
 * adds to one protocol and to the lines of its level name.
 */
#include "choosing/board_counts.hpp"

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "choosing/command_selection.hpp"

namespace veltra {

BoardCounts CountBoardUsers(Program& program) {
  RunState& run = program.run;
  BoardCounts counts;
  // Opened as a dry run opens it: for reading only.
  bool dry_run = program.options.dry_run;
  program.options.dry_run = true;
  OpenUserFile(program);
  program.options.dry_run = dry_run;
  std::array<std::string, kLevelSlots> names;
  for (int j = 0; j <= run.last_level; ++j)
    names[static_cast<std::size_t>(j)] = ShownLevelName(run, j);
  {
    // The inner block ends the life of the windows, and with it an open window, before
    // CloseBoardFile closes the handle they read through.
    UserRecordWindows windows(program, UserRecordWindows::kWindowBytes);
    for (std::int64_t first = 1; windows.Open(first); first = windows.end()) {
      for (std::int64_t n = first; n < windows.end(); ++n) {
        UserRecord user = DecodeUserRecord(windows.Record(n));
        if (user.record_status != 0 || user.user_name.empty() || user.level_name.empty()) {
          continue;
        }
        counts.protocol_users[static_cast<std::size_t>(ProtocolIndex(run, user.protocol_code))] +=
            1;
        // No early exit: when two list lines carry the same name, a user of that level counts on
        // both.
        for (int j = 0; j <= run.last_level; ++j) {
          if (names[static_cast<std::size_t>(j)] == user.level_name) {
            counts.level_users[static_cast<std::size_t>(j)] += 1;
          }
        }
      }
      if (program.machine.ProgressDue()) program.machine.Yield();
    }
  }
  CloseBoardFile(program);
  return counts;
}

}  // namespace veltra
