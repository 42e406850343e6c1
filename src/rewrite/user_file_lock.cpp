#include "rewrite/user_file_lock.hpp"

#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

void HoldUserFile(Program& program) {
  if (program.options.dry_run || program.instance_lock) return;
  const platform::OpenFileFacts& file = program.outcome.user_file;
  // A DOS without host files has no file to lock; its journal refuses to start.
  if (file.path.empty()) return;
  const std::string& host_path = file.path;
  platform::LockAttempt attempt = program.journal_host.LockUserFile(file.device, file.inode);
  if (attempt.lock) {
    program.instance_lock = std::move(attempt.lock);
    return;
  }
  if (!attempt.holder.empty()) {
    program.run.context_message =
        "Another VELTRA (process " + attempt.holder + ") is working on ALLUSERS.DAT";
    program.outcome.journal_problem =
        "another VELTRA, process " + attempt.holder + ", is working on " + host_path +
        "; run this again when it has ended (lock file " + attempt.lock_file + ")";
  } else {
    program.run.context_message = "Unable to lock ALLUSERS.DAT against a second VELTRA";
    program.outcome.journal_problem = "cannot use the lock file " + attempt.lock_file + ": " +
                                      platform::HostErrorText(attempt.error);
  }
  ErrorTrap(program);
}

}  // namespace veltra
