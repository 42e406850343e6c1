// The one walk by which the program changes the user file, for the update pass and for the
// undo alike: the file opened with stops deferred and its lock following it, the run's journal
// started, the records seen a window at a time, each change made by a compare-and-swap of the
// protocol byte against the byte it was decided on (journaled first), the file's name confirmed
// every so many writes (a constant of the host), and at the end the commit. Each use gives the
// walk what it alone knows: the records it looks at and what it decides about them, its
// journal, and what it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "boardfiles/user_file.hpp"
#include "boardfiles/user_record_spans.hpp"
#include "platform/host_system.hpp"
#include "runtime/failure_record.hpp"
#include "runtime/program.hpp"

namespace veltra {

class RewriteWalk;

class RewriteUse {
 public:
  virtual ~RewriteUse() = default;
  // With the user file open and stops deferred, before any record is looked at: the use's own
  // checks of the file, then its journal.
  virtual void Start(Program& program) = 0;
  // Looks at the records through walk.windows(), writing with walk.Rewrite; between windows
  // walk.AtWindowEdge(). Comes back when every record is decided and written.
  virtual void Walk(RewriteWalk& walk) = 0;
  // After the walk, before the commit (the pass: the file cut meanwhile is reported here).
  virtual void Walked(RewriteWalk& /*walk*/) {}
  // Once everything is committed, before a stop may end the run.
  virtual void Committed(Program& /*program*/) {}
  // What the report says when the user file's name led elsewhere: `writes` bytes, at most,
  // went to the file that had the name before.
  virtual std::string ReplacedMessage(std::int64_t writes) const = 0;
  // The record in hand goes on the screen: due, or the run ends with a stop, a report or a
  // fault of the platform.
  virtual void ShowInHand(Program& /*program*/) {}
  // A file error report ended the walk; after ShowInHand.
  virtual void Reported(Program& /*program*/) {}
};

class RewriteWalk {
 public:
  // Windows of about `window_bytes` (0: UserRecordWindows::kWindowBytes).
  RewriteWalk(Program& program, std::size_t window_bytes);

  // The whole walk for `use`, up to the commit; the file stays open.
  void Run(RewriteUse& use);

  Program& program() { return program_; }
  // The user file's records, while the use walks them.
  UserRecordWindows& windows() { return *windows_; }

  // Gives record n (in the window) the protocol code `desired` if its protocol byte still
  // holds `expected`: kWritten, kChangedMeanwhile, or kRecordGone when the byte went with a
  // cut. A dry run writes nothing and answers kWritten.
  RewriteOutcome Rewrite(std::int64_t n, std::uint8_t expected, std::uint8_t desired,
                         std::uint64_t user_check) {
    if (program_.options.dry_run) return RewriteOutcome::kWritten;
    // At most this many writes can go to a file replaced meanwhile.
    if (since_name_checked_ >= platform::host_system::kWritesBetweenNameChecks) ConfirmNamed();
    RewriteOutcome outcome = windows_->Swap(n, expected, desired, user_check);
    if (outcome == RewriteOutcome::kWritten) ++since_name_checked_;
    return outcome;
  }
  // At the edge of a window (a record boundary): the journal put on the disk once its changes
  // have waited a second, and, when a frame is due, the record in hand shown and stops taken.
  void AtWindowEdge(RewriteUse& use);
  // Ends the run with an error report of `message`, a failure of `kind`, once what was
  // written is on the disk.
  [[noreturn]] void EndWithReport(RewriteUse& use, FailureKind kind, std::string message);

 private:
  void WalkShowingEveryEnd(RewriteUse& use);
  // Flushes the journal and what was written to the disk; a failure ends the run in the report.
  void CommitUserFile();
  // The writes since the last check went to a file that no longer has the name: the board
  // reads the file now under it.
  void ConfirmNamed();

  Program& program_;
  std::size_t window_bytes_;
  RewriteUse* use_ = nullptr;
  UserRecordWindows* windows_ = nullptr;
  // Writes since the name was last seen to lead to the file written.
  std::int64_t since_name_checked_ = 0;
};

}  // namespace veltra
