#include "selection/update_pass.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "boardfiles/record_access.hpp"
#include "boardfiles/record_access_ahead.hpp"
#include "boardfiles/user_file.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "dosfile/commit_file.hpp"
#include "errors/error_trap.hpp"
#include "frame/record_hold.hpp"
#include "frame/text_services.hpp"
#include "frame/video.hpp"
#include "journal/pass_journal.hpp"
#include "platform/failure.hpp"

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

// The examined record the progress display is to show: its fields are copied as the record
// is examined (the record's bytes do not outlive the next read) and written to the screen
// only when a frame is due, before the pass ends or reports, and at its end.
class ShownRecord {
 public:
  void Note(std::int64_t record_number, const UserRecord& user, const std::string& protocol) {
    record_number_ = record_number;
    name_length_ = user.user_name.size();
    std::copy_n(user.user_name.data(), name_length_, name_.data());
    level_length_ = user.level_name.size();
    std::copy_n(user.level_name.data(), level_length_, level_.data());
    protocol_ = &protocol;
  }

  // Writes the fields, once per record noted.
  void Show(platform::Machine& machine) {
    if (protocol_ == nullptr || shown_ == record_number_) return;
    shown_ = record_number_;
    std::array<char, 24> number;
    auto end = std::to_chars(number.data(), number.data() + number.size(), record_number_).ptr;
    WriteChars(machine,
               std::string_view(number.data(), static_cast<std::size_t>(end - number.data())), 0,
               12, kValueColumn);
    ShowField(machine, std::string_view(name_.data(), name_length_), 30, 14);
    ShowField(machine, std::string_view(level_.data(), level_length_), 10, 16);
    ShowField(machine, *protocol_, 12, 18);
  }

 private:
  std::int64_t record_number_ = 0;
  std::int64_t shown_ = 0;
  std::array<char, 25> name_{};  // the longest name a record holds
  std::size_t name_length_ = 0;
  std::array<char, 10> level_{};
  std::size_t level_length_ = 0;
  const std::string* protocol_ = nullptr;
};

bool LevelTagged(const RunState& run, std::string_view level_name) {
  for (int j = 0; j <= run.last_level; ++j) {
    if (run.level_tagged[static_cast<std::size_t>(j)] &&
        run.level_list[static_cast<std::size_t>(j)] == level_name) {
      return true;
    }
  }
  return false;
}

std::string CompletionLine(std::int64_t records_updated, bool dry_run) {
  if (dry_run) {
    return "Dry run is complete - " + PlainNumberText(records_updated) + " user record" +
           (records_updated == 1 ? "" : "s") + " would be updated.";
  }
  return "Operation is complete - " + PlainNumberText(records_updated) + " user record" +
         (records_updated == 1 ? " was" : "s were") + " updated.";
}

// The outcome counts the change, and whoever asked is told of it.
void NoteChange(Program& program, std::int64_t record_number, const UserRecord& user,
                int old_protocol) {
  program.outcome.records_changed += 1;
  if (!program.options.dry_run) program.outcome.last_record_written = record_number;
  if (program.options.on_change) {
    program.options.on_change({record_number, user.user_name, user.level_name, old_protocol,
                               program.run.replacement_index});
  }
}

// How often, in records rewritten, the pass makes sure that the user file's name still leads
// to the file it writes: at most this many updates can go to a file replaced meanwhile.
constexpr std::int64_t kRewritesBetweenNameChecks = 64;

// What the pass has done to the user file so far.
struct PassCounts {
  std::int64_t updated = 0;
  // Updates made since the name was last seen to lead to the file written.
  std::int64_t since_name_checked = 0;
  ShownRecord shown;
  DeviceErrorGuard* guard = nullptr;  // the read-ahead's, for the pass's own transfers
};

// Flushes what the pass wrote to the disk, at its end and before it reports a fault.
void CommitUserFile(Program& program) {
  SyncPassJournal(program);
  CommitFile(program.dos, program.access.file_handle, program.access.result_code);
  if (program.access.result_code != 0) ReportFileError(program);
}

// A stop during the pass ends the run without the reports: what was written is flushed all
// the same. A failure to flush cannot be reported any more; the stop goes on.
void CommitOnStop(Program& program) {
  try {
    SyncJournalOnStop(program);
    int ignored = 0;
    CommitFile(program.dos, program.access.file_handle, ignored);
  } catch (const platform::PlatformFailure&) {
  }
}

[[noreturn]] void EndPassWithReport(Program& program, PassCounts& counts, std::string message) {
  counts.shown.Show(program.machine);
  CommitUserFile(program);
  program.run.context_message = std::move(message);
  ErrorTrap(program);
}

// "1 record", "2 records".
std::string Counted(std::int64_t n, const char* one, const char* many) {
  return PlainNumberText(n) + (n == 1 ? one : many);
}

// Another node cut the user file: the records past the cut are gone, and writing one would
// grow the file again with zero-filled records.
[[noreturn]] void EndShrunkPass(Program& program, PassCounts& counts) {
  EndPassWithReport(program, counts,
                    "ALLUSERS.DAT shrank during the pass: " +
                        Counted(counts.updated, " record", " records") + " updated");
}

// The updates since the last check went to a file that no longer has the name: the board
// reads the file now under it.
void ConfirmUserFileNamed(Program& program, PassCounts& counts) {
  if (!UserFileStillNamed(program)) {
    EndPassWithReport(program, counts,
                      "ALLUSERS.DAT was moved or replaced: up to " +
                          Counted(counts.since_name_checked, " update", " updates") +
                          " went to the old file");
  }
  counts.since_name_checked = 0;
}

// A record that qualifies gets the replacement, unless the file changed under it meanwhile.
void RewriteRecord(Program& program, std::int64_t record_number, std::uint8_t decided_on,
                   PassCounts& counts) {
  // A dry run counts what it would write.
  if (program.options.dry_run) {
    ++counts.updated;
    return;
  }
  if (counts.since_name_checked >= kRewritesBetweenNameChecks) {
    ConfirmUserFileNamed(program, counts);
  }
  switch (RewriteIfUnchanged(program, record_number, decided_on,
                             static_cast<std::uint8_t>(program.run.replacement_index),
                             counts.guard)) {
    case RewriteOutcome::kWritten:
      ++counts.updated;
      ++counts.since_name_checked;
      break;
    case RewriteOutcome::kChangedMeanwhile:
      ++program.outcome.records_changed_meanwhile;
      break;
    case RewriteOutcome::kRecordGone:
      EndShrunkPass(program, counts);
  }
}

std::string ChangedMeanwhileLine(std::int64_t records) {
  return Counted(records, " record", " records") + " changed meanwhile by another node " +
         (records == 1 ? "was" : "were") + " left alone";
}

}  // namespace

void RunUpdatePass(Program& program) {
  RunState& run = program.run;
  KeepLevelNames(run);
  ShowLabels(program);
  // From here on a stop request waits until the record in hand is written.
  program.machine.SetBreakPolicy(platform::BreakPolicy::kDefer);
  OpenUserFile(program);
  StartPassJournal(program);
  program.outcome.pass_started = true;
  const std::int64_t records_at_open =
      program.access.file_length / program.access.record_length - 1;

  PassCounts counts;
  std::int64_t record_number = 1;
  platform::Machine& machine = program.machine;
  try {
    RecordReadAhead records(program);
    counts.guard = &records.guard();
    const RecordHold hold = RecordHold::For(program, HoldPhase::kPass);
    for (; ReadUserRecord(program, records, record_number); ++record_number) {
      hold.At(program, record_number);
      UserRecord user = DecodeUserRecord(records.record());
      if (user.record_status == 0 && !user.user_name.empty() && !user.level_name.empty()) {
        int protocol = ProtocolIndex(run, user.protocol_code);
        const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(protocol)];
        counts.shown.Note(record_number, user, entry.name);
        if (entry.tagged && LevelTagged(run, user.level_name)) {
          std::int64_t updated_before = counts.updated;
          RewriteRecord(program, record_number, user.protocol_code, counts);
          if (counts.updated > updated_before) NoteChange(program, record_number, user, protocol);
        }
      }
      if (machine.ProgressDue()) {
        SyncPassJournalIfDue(program);
        counts.shown.Show(machine);
        machine.Yield();
      }
    }
    counts.guard = nullptr;
  } catch (const platform::Interrupted&) {
    counts.shown.Show(machine);
    CommitOnStop(program);
    throw;
  } catch (const ProgramEnd&) {
    // A file error report has ended the run: the record in hand goes on the screen with it.
    counts.shown.Show(machine);
    machine.host().Present(machine, true);
    throw;
  } catch (const platform::PlatformFailure&) {
    counts.shown.Show(machine);
    throw;
  }
  counts.shown.Show(machine);
  // The records ended before the end the file had at the open: it was cut meanwhile.
  if (record_number - 1 < records_at_open) EndShrunkPass(program, counts);

  CommitUserFile(program);
  // A dry run wrote nothing that a replaced file could have taken.
  if (!program.options.dry_run) ConfirmUserFileNamed(program, counts);
  program.outcome.pass_completed = true;
  // Every rewrite is on the disk: a stop request may now end the run at once.
  program.machine.AllowStops();

  ClearRows(program, 12, 23);
  program.console.Locate(8, std::nullopt);
  SetColours(program, kDoneText);
  PrintCentred(program, "Operating on User Records");
  program.console.Locate(12, std::nullopt);
  SetColours(program, kHighlightText);
  PrintCentred(program, CompletionLine(counts.updated, program.options.dry_run));
  // The run is done: a stop during the closing pause only ends the pause.
  program.outcome.settled_status = 0;
  if (program.outcome.records_changed_meanwhile > 0) {
    program.console.Locate(14, std::nullopt);
    PrintCentred(program, ChangedMeanwhileLine(program.outcome.records_changed_meanwhile));
  }
  PauseSeconds(program, 1);
  CloseBoardFile(program);
  ShutDown(program);
}

}  // namespace veltra
