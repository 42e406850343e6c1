#include "rewrite/rewrite_walk.hpp"

#include "boardfiles/record_access.hpp"
#include "dosfile/commit_file.hpp"
#include "journal/pass_journal.hpp"
#include "platform/failure.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/user_file_lock.hpp"

namespace veltra {

RewriteWalk::RewriteWalk(Program& program, std::size_t window_bytes)
    : program_(program),
      window_bytes_(window_bytes != 0 ? window_bytes : UserRecordWindows::kWindowBytes) {}

void RewriteWalk::Run(RewriteUse& use) {
  // From here on a stop request waits until the record in hand is written.
  program_.machine.SetBreakPolicy(platform::BreakPolicy::kDefer);
  OpenUserFile(program_);
  FollowUserFile(program_);
  use.Start(program_);
  program_.outcome.pass_started = true;

  WalkShowingEveryEnd(use);
  use.Walked(*this);

  CommitUserFile();
  // A dry run wrote nothing that a replaced file could have taken.
  if (!program_.options.dry_run) ConfirmNamed();
  CompletePassJournal(program_);
  program_.outcome.pass_completed = true;
  use.Committed(program_);
  // Every rewrite is on the disk: a stop request may now end the run at once.
  program_.machine.AllowStops();
}

// The walk, and what each way out of it owes the screen and the user file.
void RewriteWalk::WalkShowingEveryEnd(RewriteUse& use) {
  use_ = &use;
  try {
    UserRecordWindows windows(program_, window_bytes_);
    windows_ = &windows;
    use.Walk(*this);
    windows_ = nullptr;
  } catch (const platform::AbruptEnd& end) {
    windows_ = nullptr;
    use.ShowInHand(program_);
    if (end.cause == platform::AbruptEnd::Cause::kStop) CommitOnStop(program_);
    // A file error report has ended the run: the record in hand goes on the screen with it.
    if (end.cause == platform::AbruptEnd::Cause::kReportShown) use.Reported(program_);
    throw;
  }
}

void RewriteWalk::AtWindowEdge(RewriteUse& use) {
  // The changes reach the disk within a second even when no frame is ever due (batch mode)
  // and no more changes follow: one look at the clock a window.
  SyncPassJournalIfDue(program_);
  // The progress display and the stops wait for the edge of the window, a record boundary.
  if (program_.machine.ProgressDue()) {
    use.ShowInHand(program_);
    program_.machine.Yield();
  }
}

void RewriteWalk::CommitUserFile() {
  SyncPassJournal(program_);
  program_.access.operation = FileOperation::kFlush;
  CommitFile(program_.dos, program_.access.file_handle, program_.access.result_code);
  if (program_.access.result_code != 0) {
    ReportFileError(program_, FileRequestKind(program_.access));
  }
}

void RewriteWalk::EndWithReport(RewriteUse& use, FailureKind kind, std::string message) {
  use.ShowInHand(program_);
  CommitUserFile();
  program_.run.context_message = std::move(message);
  ErrorTrap(program_, kind);
}

void RewriteWalk::ConfirmNamed() {
  if (!UserFileStillNamed(program_)) {
    EndWithReport(*use_, FailureKind::kFileReplaced, use_->ReplacedMessage(since_name_checked_));
  }
  since_name_checked_ = 0;
}

}  // namespace veltra
