#include "selection/update_pass.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "dosfile/commit_file.hpp"
#include "errors/error_trap.hpp"
#include "frame/text_services.hpp"
#include "frame/video.hpp"

namespace veltra {

namespace {

constexpr int kValueColumn = 40;

// The list lines become bare level names: the "( )-" frame and the trailing blanks go.
void KeepLevelNames(RunState& run) {
  for (int e = 0; e <= run.last_level; ++e) {
    std::string& entry = run.level_list[static_cast<std::size_t>(e)];
    entry = StripTrailingBlanks(entry.size() > 4 ? std::string_view(entry).substr(4) : "");
  }
}

void ShowLabels(Program& program) {
  Console& console = program.console;
  console.Locate(8, std::nullopt);
  SetColours(program, kHighlightText);
  PrintCentred(program, "Operating on User Records");
  SetColours(program, kDoneText);
  const std::pair<int, const char*> labels[] = {{12, " Record Number: "},
                                                {14, "   User's Name: "},
                                                {16, "Security Level: "},
                                                {18, " User Protocol: "}};
  for (const auto& [row, label] : labels) {
    console.Locate(row, 24);
    console.Write(label);
  }
  SetColours(program, kHighlightText);
}

// A progress field: the text padded with blanks (or cut) to its width, written over the
// characters on the screen. The pass shows every record it examines, so this allocates nothing.
void ShowField(platform::Machine& machine, std::string_view text, std::size_t width, int row) {
  std::array<char, 32> field;
  width = std::min(width, field.size());
  std::size_t shown = std::min(text.size(), width);
  std::copy_n(text.begin(), shown, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(shown),
            field.begin() + static_cast<std::ptrdiff_t>(width), ' ');
  WriteChars(machine, std::string_view(field.data(), width), 0, row, kValueColumn);
}

void ShowProgress(Program& program, std::int64_t record_number, const UserRecord& user,
                  std::string_view protocol_name) {
  platform::Machine& machine = program.machine;
  std::array<char, 24> number;
  auto end = std::to_chars(number.data(), number.data() + number.size(), record_number).ptr;
  WriteChars(machine,
             std::string_view(number.data(), static_cast<std::size_t>(end - number.data())), 0, 12,
             kValueColumn);
  ShowField(machine, user.user_name, 30, 14);
  ShowField(machine, user.level_name, 10, 16);
  ShowField(machine, protocol_name, 12, 18);
}

bool LevelTagged(const RunState& run, std::string_view level_name) {
  for (int j = 0; j <= run.last_level; ++j) {
    if (run.level_tagged[static_cast<std::size_t>(j)] &&
        run.level_list[static_cast<std::size_t>(j)] == level_name) {
      return true;
    }
  }
  return false;
}

std::string CompletionLine(std::int64_t records_updated) {
  return "Operation is complete - " + PlainNumberText(records_updated) + " user record" +
         (records_updated == 1 ? " was" : "s were") + " updated.";
}

}  // namespace

void RunUpdatePass(Program& program) {
  RunState& run = program.run;
  KeepLevelNames(run);
  ShowLabels(program);
  // From here on a stop request waits until the record in hand is written.
  program.machine.SetBreakPolicy(platform::BreakPolicy::kDefer);
  OpenUserFile(program);

  std::int64_t records_updated = 0;
  for (std::int64_t record_number = 1; ReadUserRecord(program, record_number); ++record_number) {
    UserRecord user = DecodeUserRecord(program.access);
    if (user.record_status == 0 && !user.user_name.empty() && !user.level_name.empty()) {
      int protocol = ProtocolIndex(run, user.protocol_code);
      const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(protocol)];
      ShowProgress(program, record_number, user, entry.name);
      if (entry.tagged && LevelTagged(run, user.level_name)) {
        WriteProtocolCode(program, record_number, static_cast<std::uint8_t>(run.replacement_index));
        ++records_updated;
      }
    }
    program.machine.Yield();
  }

  CommitFile(program.dos, program.access.file_handle, program.access.result_code);
  if (program.access.result_code != 0) ReportFileError(program);
  // Every rewrite is on the disk: a stop request may now end the run at once.
  program.machine.AllowStops();

  ClearRows(program, 12, 23);
  program.console.Locate(8, std::nullopt);
  SetColours(program, kDoneText);
  PrintCentred(program, "Operating on User Records");
  program.console.Locate(12, std::nullopt);
  SetColours(program, kHighlightText);
  PrintCentred(program, CompletionLine(records_updated));
  PauseSeconds(program, 1);
  CloseBoardFile(program);
  ShutDown(program);
}

}  // namespace veltra
