#include "rewrite/update_pass.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "dosfile/commit_file.hpp"
#include "journal/pass_journal.hpp"
#include "platform/failure.hpp"
#include "platform/host_system.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/user_file_lock.hpp"
#include "runtime/text_services.hpp"
#include "runtime/video.hpp"
#include "testhook/record_hold.hpp"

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
// The record is read again only for whoever asked to be told.
void NoteChange(Program& program, std::int64_t record_number, std::string_view record,
                int old_protocol) {
  program.outcome.records_changed += 1;
  if (!program.options.dry_run) program.outcome.last_record_written = record_number;
  if (program.options.on_change) {
    const UserRecord user = DecodeUserRecord(record);
    program.options.on_change({record_number, user.user_name, user.level_name, old_protocol,
                               program.run.replacement_index});
  }
}

// What the pass has done to the user file so far.
struct PassCounts {
  std::int64_t updated = 0;
  // Updates made since the name was last seen to lead to the file written.
  std::int64_t since_name_checked = 0;
  ShownRecord shown;
};

// Flushes what the pass wrote to the disk, at its end and before it reports a fault.
void CommitUserFile(Program& program) {
  SyncPassJournal(program);
  program.access.operation = FileOperation::kFlush;
  CommitFile(program.dos, program.access.file_handle, program.access.result_code);
  if (program.access.result_code != 0) ReportFileError(program, FileRequestKind(program.access));
}

[[noreturn]] void EndPassWithReport(Program& program, PassCounts& counts, FailureKind kind,
                                    std::string message) {
  counts.shown.Show(program.machine);
  CommitUserFile(program);
  program.run.context_message = std::move(message);
  ErrorTrap(program, kind);
}

// "1 record", "2 records".
std::string Counted(std::int64_t n, const char* one, const char* many) {
  return PlainNumberText(n) + (n == 1 ? one : many);
}

// Another node cut the user file: the records past the cut are gone, and writing one would
// grow the file again with zero-filled records.
[[noreturn]] void EndShrunkPass(Program& program, PassCounts& counts) {
  EndPassWithReport(program, counts, FailureKind::kFileCut,
                    "ALLUSERS.DAT shrank during the pass: " +
                        Counted(counts.updated, " record", " records") + " updated");
}

// The updates since the last check went to a file that no longer has the name: the board
// reads the file now under it.
void ConfirmUserFileNamed(Program& program, PassCounts& counts) {
  if (!UserFileStillNamed(program)) {
    EndPassWithReport(program, counts, FailureKind::kFileReplaced,
                      "ALLUSERS.DAT was moved or replaced: up to " +
                          Counted(counts.since_name_checked, " update", " updates") +
                          " went to the old file");
  }
  counts.since_name_checked = 0;
}

// A record the pass decided to change: its number, the protocol byte the decision was made on,
// the protocol_table entry that byte stands for, the user's name as the journal names it, and
// whether the byte was written.
struct Pick {
  std::int64_t record_number;
  std::uint8_t decided_on;
  int protocol;
  std::uint64_t user_check;
  bool written = false;
};

// A record that qualifies gets the replacement, unless the file changed under it meanwhile;
// false when the record was cut off the file.
bool RewriteRecord(Program& program, UserRecordWindows& windows, Pick& pick, PassCounts& counts) {
  // A dry run counts what it would write.
  if (program.options.dry_run) {
    pick.written = true;
    return true;
  }
  if (counts.since_name_checked >= platform::host_system::kWritesBetweenNameChecks) {
    ConfirmUserFileNamed(program, counts);
  }
  switch (windows.Swap(pick.record_number, pick.decided_on,
                       static_cast<std::uint8_t>(program.run.replacement_index), pick.user_check)) {
    case RewriteOutcome::kWritten:
      pick.written = true;
      ++counts.since_name_checked;
      return true;
    case RewriteOutcome::kChangedMeanwhile:
      ++program.outcome.records_changed_meanwhile;
      return true;
    case RewriteOutcome::kRecordGone:
      break;
  }
  return false;
}

// Decides every record of the window in place; the records to change go to `picks`, and the
// last record examined to the progress display.
void DecideWindow(Program& program, const UserRecordWindows& windows, PassCounts& counts,
                  std::vector<Pick>& picks) {
  const RunState& run = program.run;
  std::int64_t examined = 0;
  int examined_protocol = 0;
  for (std::int64_t n = windows.first(); n < windows.end(); ++n) {
    const UserRecord user = DecodeUserRecord(windows.Record(n));
    if (user.record_status != 0 || user.user_name.empty() || user.level_name.empty()) continue;
    const int protocol = ProtocolIndex(run, user.protocol_code);
    examined = n;
    examined_protocol = protocol;
    if (run.protocol_table[static_cast<std::size_t>(protocol)].tagged &&
        LevelTagged(run, user.level_name)) {
      picks.push_back({n, user.protocol_code, protocol, UserCheckOf(program, user.user_name)});
    }
  }
  if (examined != 0) {
    counts.shown.Note(examined, DecodeUserRecord(windows.Record(examined)),
                      run.protocol_table[static_cast<std::size_t>(examined_protocol)].name);
  }
}

// The window's writes that the file still holds (records before `whole`) are counted, and
// whoever asked is told of them.
void CountWritten(Program& program, const UserRecordWindows& windows, std::vector<Pick>& picks,
                  std::int64_t whole, PassCounts& counts) {
  for (Pick& pick : picks) {
    if (!pick.written || pick.record_number >= whole) continue;
    ++counts.updated;
    NoteChange(program, pick.record_number, windows.Record(pick.record_number), pick.protocol);
    pick.written = false;  // counted
  }
}

void ShowInHand(Program& program, const UserRecordWindows& windows, const Pick& pick,
                PassCounts& counts) {
  counts.shown.Note(pick.record_number, DecodeUserRecord(windows.Record(pick.record_number)),
                    program.run.protocol_table[static_cast<std::size_t>(pick.protocol)].name);
}

// Writes the window's picks that the file still holds whole, the size asked once before them
// all and once after: a write into a record that a cut took meanwhile is not counted, and a
// record cut off ends the pass with the report. A report that ends the pass here leaves the
// record in hand on the progress display.
void WriteWindow(Program& program, UserRecordWindows& windows, std::vector<Pick>& picks,
                 PassCounts& counts) {
  Pick* in_hand = nullptr;
  std::int64_t whole = windows.end();
  try {
    whole = windows.WholeThrough();
    bool cut = whole < windows.end();
    for (Pick& pick : picks) {
      in_hand = &pick;
      if (pick.record_number >= whole || !RewriteRecord(program, windows, pick, counts)) {
        cut = true;
        break;
      }
    }
    if (!picks.empty() && !program.options.dry_run) whole = windows.WholeNow(whole);
    CountWritten(program, windows, picks, whole, counts);
    if (cut || whole < windows.end()) EndShrunkPass(program, counts);
  } catch (...) {
    CountWritten(program, windows, picks, whole, counts);
    if (in_hand != nullptr) ShowInHand(program, windows, *in_hand, counts);
    throw;
  }
}

// The window size the run asks for.
std::size_t WindowBytes(const Program& program) {
  return program.options.pass_window_bytes != 0 ? program.options.pass_window_bytes
                                                : UserRecordWindows::kWindowBytes;
}

// Every user record, a window at a time; the number of records the file held.
std::int64_t WalkUserRecords(Program& program, PassCounts& counts) {
  platform::Machine& machine = program.machine;
  UserRecordWindows windows(program, WindowBytes(program));
  const RecordHold hold = RecordHold::For(program, HoldPhase::kPass);
  std::vector<Pick> picks;
  std::int64_t next = 1;
  // A window ends before the record a test build holds at, so that the hold comes where every
  // record before it is decided and written and none from it on.
  for (; windows.Open(next, hold.record()); next = windows.end()) {
    hold.At(program, next);
    picks.clear();
    DecideWindow(program, windows, counts, picks);
    WriteWindow(program, windows, picks, counts);
    // The changes reach the disk within a second even when no frame is ever due (batch mode)
    // and no more changes follow: one look at the clock a window.
    SyncPassJournalIfDue(program);
    // The progress display and the stops wait for the edge of the window, a record boundary.
    if (machine.ProgressDue()) {
      counts.shown.Show(machine);
      machine.Yield();
    }
  }
  // Every record is decided and written; nothing is flushed yet.
  hold.At(program, kLoopEnd);
  return next - 1;
}

std::string ChangedMeanwhileLine(std::int64_t records) {
  return Counted(records, " record", " records") + " changed meanwhile by another node " +
         (records == 1 ? "was" : "were") + " left alone";
}

// The walk, and what each way out of it owes the screen and the user file.
std::int64_t WalkShowingEveryEnd(Program& program, PassCounts& counts) {
  platform::Machine& machine = program.machine;
  try {
    return WalkUserRecords(program, counts);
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
}

void ShowCompletion(Program& program, std::int64_t records_updated) {
  ClearRows(program, 12, 23);
  program.console.Locate(8, std::nullopt);
  SetColours(program, kDoneText);
  PrintCentred(program, "Operating on User Records");
  program.console.Locate(12, std::nullopt);
  SetColours(program, kHighlightText);
  PrintCentred(program, CompletionLine(records_updated, program.options.dry_run));
  // The run is done: a stop during the closing pause only ends the pause.
  program.outcome.settled_status = 0;
  if (program.outcome.records_changed_meanwhile > 0) {
    program.console.Locate(14, std::nullopt);
    PrintCentred(program, ChangedMeanwhileLine(program.outcome.records_changed_meanwhile));
  }
}

}  // namespace

RunEnd RunUpdatePass(Program& program) {
  KeepLevelNames(program.run);
  ShowLabels(program);
  // From here on a stop request waits until the record in hand is written.
  program.machine.SetBreakPolicy(platform::BreakPolicy::kDefer);
  OpenUserFile(program);
  FollowUserFile(program);
  StartPassJournal(program);
  program.outcome.pass_started = true;
  const std::int64_t records_at_open =
      program.access.file_length / program.access.record_length - 1;

  PassCounts counts;
  const std::int64_t records = WalkShowingEveryEnd(program, counts);
  counts.shown.Show(program.machine);
  // The records ended before the end the file had at the open: it was cut meanwhile.
  if (records < records_at_open) EndShrunkPass(program, counts);

  CommitUserFile(program);
  // A dry run wrote nothing that a replaced file could have taken.
  if (!program.options.dry_run) ConfirmUserFileNamed(program, counts);
  CompletePassJournal(program);
  program.outcome.pass_completed = true;
  // Every rewrite is on the disk: a stop request may now end the run at once.
  program.machine.AllowStops();

  ShowCompletion(program, counts.updated);
  PauseSeconds(program, 1);
  CloseBoardFile(program);
  return RunEnd::kDone;
}

}  // namespace veltra
