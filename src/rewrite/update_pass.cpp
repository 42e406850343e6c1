#include "rewrite/update_pass.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boardfiles/record_access.hpp"
#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "journal/pass_journal.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/rewrite_walk.hpp"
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
  SetColours(program.console, program.screen, kHighlightText);
  PrintCentred(program.console, "Operating on User Records");
  SetColours(program.console, program.screen, kDoneText);
  const std::pair<int, const char*> labels[] = {{12, " Record Number: "},
                                                {14, "   User's Name: "},
                                                {16, "Security Level: "},
                                                {18, " User Protocol: "}};
  for (const auto& [row, label] : labels) {
    console.Locate(row, 24);
    console.Write(label);
  }
  SetColours(program.console, program.screen, kHighlightText);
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

// The tags of both lists as the pass asks them of every record: by the protocol code as
// stored, and by the level's name.
class TaggedChoice {
 public:
  // From the lists as the run left them, the level lines made bare names (they stay so for
  // the pass, which the views below rely on).
  TaggedChoice(const RunState& run, const Selection& selection) {
    for (int code = 0; code < 256; ++code) {
      const int protocol = ProtocolIndex(run, static_cast<std::uint8_t>(code));
      code_tagged_[static_cast<std::size_t>(code)] =
          run.protocol_table[static_cast<std::size_t>(protocol)].tagged;
    }
    for (int j = 0; j <= run.last_level; ++j) {
      if (selection.level_tagged[static_cast<std::size_t>(j)]) {
        levels_.emplace_back(run.level_list[static_cast<std::size_t>(j)]);
      }
    }
  }

  bool Picks(const UserRecord& user) const {
    if (!code_tagged_[user.protocol_code]) return false;
    for (std::string_view level : levels_) {
      if (level == user.level_name) return true;
    }
    return false;
  }

 private:
  std::array<bool, 256> code_tagged_{};
  std::vector<std::string_view> levels_;
};

std::string CompletionLine(std::int64_t records_updated, bool dry_run) {
  if (dry_run) {
    return "Dry run is complete - " + PlainNumberText(records_updated) + " user record" +
           (records_updated == 1 ? "" : "s") + " would be updated.";
  }
  return "Operation is complete - " + PlainNumberText(records_updated) + " user record" +
         (records_updated == 1 ? " was" : "s were") + " updated.";
}

// Whoever asked is told of the change; the record is read again only for them.
void TellChange(const Program& program, const ChangeListener& on_change, std::int64_t record_number,
                std::string_view record, std::uint8_t old_code) {
  const UserRecord user = DecodeUserRecord(record);
  on_change({record_number, user.user_name, user.level_name, ProtocolIndex(program.run, old_code),
             program.selection.replacement_index});
}

// "1 record", "2 records".
std::string Counted(std::int64_t n, const char* one, const char* many) {
  return PlainNumberText(n) + (n == 1 ? one : many);
}

// A record the pass decided to change: its number, the protocol byte the decision was made on,
// the user's name as the journal names it, and whether the byte was written.
struct Pick {
  std::int64_t record_number;
  std::uint8_t decided_on;
  std::uint64_t user_check;
  bool written = false;
};

// The pass's part of the rewrite walk: every record of the file in order, a window at a time,
// decided by the tags of both lists; the progress display shows the last record examined.
class UpdateDecision final : public RewriteUse {
 public:
  explicit UpdateDecision(const ChangeListener& on_change) : on_change_(on_change) {}

  std::int64_t updated() const { return updated_; }

  void Start(Program& program) override {
    tagged_.emplace(program.run, program.selection);
    StartPassJournal(program);
    records_at_open_ = program.access.file_length / program.access.record_length - 1;
  }

  void Walk(RewriteWalk& walk) override;

  void Walked(RewriteWalk& walk) override {
    shown_.Show(walk.program().machine);
    // The records ended before the end the file had at the open: it was cut meanwhile.
    if (records_ < records_at_open_) EndShrunkPass(walk);
  }

  std::string ReplacedMessage(std::int64_t writes) const override {
    return "ALLUSERS.DAT was moved or replaced: up to " + Counted(writes, " update", " updates") +
           " went to the old file";
  }

  void ShowInHand(Program& program) override { shown_.Show(program.machine); }

  void Reported(Program& program) override {
    program.machine.host().Present(program.machine, true);
  }

 private:
  // Another node cut the user file: the records past the cut are gone, and writing one would
  // grow the file again with zero-filled records.
  [[noreturn]] void EndShrunkPass(RewriteWalk& walk) {
    walk.EndWithReport(*this, FailureKind::kFileCut,
                       "ALLUSERS.DAT shrank during the pass: " +
                           Counted(updated_, " record", " records") + " updated");
  }
  void DecideWindow(const Program& program, const UserRecordWindows& windows);
  bool RewriteRecord(RewriteWalk& walk, Pick& pick);
  void WriteWindow(RewriteWalk& walk);
  void CountWritten(Program& program, const UserRecordWindows& windows, std::int64_t whole);
  void ShowLater(const Program& program, const UserRecordWindows& windows, std::int64_t n,
                 std::uint8_t code);

  const ChangeListener& on_change_;
  std::int64_t records_at_open_ = 0;
  // The number of records the file held, once walked.
  std::int64_t records_ = 0;
  std::int64_t updated_ = 0;
  ShownRecord shown_;
  std::optional<TaggedChoice> tagged_;
  std::vector<Pick> picks_;
};

// A record that qualifies gets the replacement, unless the file changed under it meanwhile;
// false when the record was cut off the file.
bool UpdateDecision::RewriteRecord(RewriteWalk& walk, Pick& pick) {
  Program& program = walk.program();
  switch (walk.Rewrite(pick.record_number, pick.decided_on,
                       static_cast<std::uint8_t>(program.selection.replacement_index),
                       pick.user_check)) {
    case RewriteOutcome::kWritten:
      pick.written = true;
      return true;
    case RewriteOutcome::kChangedMeanwhile:
      ++program.outcome.records_changed_meanwhile;
      return true;
    case RewriteOutcome::kRecordGone:
      break;
  }
  return false;
}

// Decides every record of the window in place; the records to change go to the picks, and the
// last record examined to the progress display.
void UpdateDecision::DecideWindow(const Program& program, const UserRecordWindows& windows) {
  std::int64_t examined = 0;
  std::uint8_t examined_code = 0;
  for (std::int64_t n = windows.first(); n < windows.end(); ++n) {
    const UserRecord user = DecodeUserRecord(windows.Record(n));
    if (user.record_status != 0 || user.user_name.empty() || user.level_name.empty()) continue;
    examined = n;
    examined_code = user.protocol_code;
    if (tagged_->Picks(user)) {
      picks_.push_back({n, user.protocol_code, UserCheckOf(program, user.user_name)});
    }
  }
  if (examined != 0) ShowLater(program, windows, examined, examined_code);
}

// The window's writes that the file still holds (records before `whole`) are counted, and
// whoever asked is told of them.
void UpdateDecision::CountWritten(Program& program, const UserRecordWindows& windows,
                                  std::int64_t whole) {
  std::int64_t counted = 0;
  std::int64_t last = 0;
  for (Pick& pick : picks_) {
    if (!pick.written || pick.record_number >= whole) continue;
    ++counted;
    last = pick.record_number;
    if (on_change_) {
      TellChange(program, on_change_, pick.record_number, windows.Record(pick.record_number),
                 pick.decided_on);
    }
    pick.written = false;  // counted
  }
  if (counted == 0) return;
  updated_ += counted;
  program.outcome.records_changed += counted;
  if (!program.options.dry_run) program.outcome.last_record_written = last;
}

// Record n of the window goes to the progress display, its fields copied as they are now and
// its protocol as the decision saw it (`code`), before any write.
void UpdateDecision::ShowLater(const Program& program, const UserRecordWindows& windows,
                               std::int64_t n, std::uint8_t code) {
  shown_.Note(
      n, DecodeUserRecord(windows.Record(n)),
      program.run.protocol_table[static_cast<std::size_t>(ProtocolIndex(program.run, code))].name);
}

// Writes the window's picks that the file still holds whole, the size asked once before them
// all and once after: a write into a record that a cut took meanwhile is not counted, and a
// record cut off ends the pass with the report. A report that ends the pass here leaves the
// record in hand on the progress display.
void UpdateDecision::WriteWindow(RewriteWalk& walk) {
  Program& program = walk.program();
  UserRecordWindows& windows = walk.windows();
  Pick* in_hand = nullptr;
  std::int64_t whole = windows.end();
  try {
    whole = windows.WholeThrough();
    bool cut = whole < windows.end();
    for (Pick& pick : picks_) {
      in_hand = &pick;
      if (pick.record_number >= whole || !RewriteRecord(walk, pick)) {
        cut = true;
        break;
      }
    }
    if (!picks_.empty() && !program.options.dry_run) whole = windows.WholeNow(whole);
    CountWritten(program, windows, whole);
    if (cut || whole < windows.end()) EndShrunkPass(walk);
  } catch (...) {
    CountWritten(program, windows, whole);
    if (in_hand != nullptr) {
      ShowLater(program, windows, in_hand->record_number, in_hand->decided_on);
    }
    throw;
  }
}

// Every user record, a window at a time.
void UpdateDecision::Walk(RewriteWalk& walk) {
  Program& program = walk.program();
  UserRecordWindows& windows = walk.windows();
  const RecordHold hold = RecordHold::For(program, HoldPhase::kPass);
  std::int64_t next = 1;
  // A window ends before the record a test build holds at, so that the hold comes where every
  // record before it is decided and written and none from it on.
  for (; windows.Open(next, hold.record()); next = windows.end()) {
    hold.At(program, next);
    picks_.clear();
    DecideWindow(program, windows);
    WriteWindow(walk);
    walk.AtWindowEdge(*this);
  }
  // Every record is decided and written; nothing is flushed yet.
  hold.At(program, kLoopEnd);
  records_ = next - 1;
}

std::string ChangedMeanwhileLine(std::int64_t records) {
  return Counted(records, " record", " records") + " changed meanwhile by another node " +
         (records == 1 ? "was" : "were") + " left alone";
}

void ShowCompletion(Program& program, std::int64_t records_updated) {
  ClearRows(program.console, 12, 23);
  program.console.Locate(8, std::nullopt);
  SetColours(program.console, program.screen, kDoneText);
  PrintCentred(program.console, "Operating on User Records");
  program.console.Locate(12, std::nullopt);
  SetColours(program.console, program.screen, kHighlightText);
  PrintCentred(program.console, CompletionLine(records_updated, program.options.dry_run));
  // The run is done: a stop during the closing pause only ends the pause.
  program.outcome.settled_status = 0;
  if (program.outcome.records_changed_meanwhile > 0) {
    program.console.Locate(14, std::nullopt);
    PrintCentred(program.console, ChangedMeanwhileLine(program.outcome.records_changed_meanwhile));
  }
}

}  // namespace

RunEnd RunUpdatePass(Program& program, const ChangeListener& on_change) {
  KeepLevelNames(program.run);
  ShowLabels(program);
  UpdateDecision decision(on_change);
  RewriteWalk(program, program.options.pass_window_bytes).Run(decision);
  ShowCompletion(program, decision.updated());
  PauseSeconds(program.machine, 1);
  CloseBoardFile(program);
  return RunEnd::kDone;
}

}  // namespace veltra
