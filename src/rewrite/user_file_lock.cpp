#include "rewrite/user_file_lock.hpp"

#include <utility>

#include "platform/journal_host.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

namespace {

// A lock file removed by the VELTRA that let it go, just as this one opened it, is made anew;
// a path that changes at every look is given up on.
constexpr int kLockTries = 8;

std::string LockBeside(const platform::OpenFileFacts& file) {
  return file.path + ".veltra-lock";
}

std::string LockNameInStateFolder(const platform::OpenFileFacts& file) {
  return "veltra-" + std::to_string(file.device) + "-" + std::to_string(file.inode) + ".lock";
}

struct Taking {
  std::unique_ptr<platform::InstanceLock> lock;
  std::string path;
  int error = 0;
  bool folder_refuses = false;
  bool held_by_another = false;
  std::string holder;
  std::string refused;
};

// Takes the lock file at `path`: made or opened, locked, and still named by the path.
Taking TakeAt(platform::JournalHost& host, const std::string& path, const std::string& user_file) {
  Taking taking;
  taking.path = path;
  for (int tries = 0; tries < kLockTries; ++tries) {
    platform::OpenedLockFile opened = host.OpenLockFile(path, user_file);
    if (opened.vanished) continue;
    if (!opened.file) {
      taking.error = opened.error;
      taking.folder_refuses = opened.folder_refuses;
      taking.refused = opened.refused;
      taking.held_by_another = opened.held_by_another;
      return taking;
    }
    platform::LockFile::Try tried = opened.file->TryLock();
    if (tried.error != 0 || tried.held_by_another) {
      taking.error = tried.error;
      taking.held_by_another = tried.held_by_another;
      taking.holder = tried.holder;
      return taking;
    }
    bool named = false;
    if (int error = opened.file->StillNamed(named)) {
      taking.error = error;
      return taking;
    }
    // Locked, but the VELTRA that let it go has removed it: the next try makes a new one.
    if (!named) continue;
    taking.lock = std::make_unique<platform::InstanceLock>(std::move(opened.file), path);
    return taking;
  }
  taking.refused = "a file replaced each time it was opened";
  return taking;
}

[[noreturn]] void RefuseLock(Program& program, const Taking& taking) {
  const std::string& host_path = program.outcome.user_file.path;
  std::string account;
  if (taking.held_by_another) {
    std::string holder = taking.holder.empty() ? "unknown" : taking.holder;
    program.run.context_message =
        "Another VELTRA (process " + holder + ") is working on ALLUSERS.DAT";
    account = "another VELTRA, process " + holder + ", is working on " + host_path +
              "; run this again when it has ended (lock file " + taking.path + ")";
  } else {
    program.run.context_message = "Unable to lock ALLUSERS.DAT against a second VELTRA";
    account = !taking.refused.empty()
                  ? "the lock file " + taking.path + " is " + taking.refused +
                        ", not VELTRA's own file; it was left untouched: remove it, then run this "
                        "again"
                  : "cannot use the lock file " + taking.path + ": " +
                        platform::HostErrorText(taking.error);
  }
  ErrorTrap(program, FailureKind::kLock, std::move(account));
}

// The lock of `file`, beside it or else in the state folder; ends the run when there is none.
std::unique_ptr<platform::InstanceLock> TakeUserFileLock(Program& program,
                                                         const platform::OpenFileFacts& file) {
  platform::JournalHost& host = program.journal_host;
  Taking taking = TakeAt(host, LockBeside(file), file.path);
  if (taking.folder_refuses) {
    platform::JournalFolder state = host.FindJournalFolder(program.dos.Environment());
    if (!state.path.empty()) {
      const std::string why = platform::HostErrorText(taking.error);
      taking =
          TakeAt(host, platform::PathInFolder(state.path, LockNameInStateFolder(file)), file.path);
      if (taking.lock) {
        program.outcome.lock_notice =
            "the folder of the user file cannot take VELTRA's lock file (" + why +
            "): the lock is " + taking.path +
            ", which keeps off this user's other VELTRAs but not those of other users";
      }
    }
  }
  if (!taking.lock) RefuseLock(program, taking);
  return std::move(taking.lock);
}

}  // namespace

void HoldUserFile(Program& program) {
  if (program.options.dry_run || program.instance_lock) return;
  const platform::OpenFileFacts& file = program.outcome.user_file;
  // A DOS without host files has no file to lock; its journal refuses to start.
  if (file.path.empty()) return;
  program.instance_lock = TakeUserFileLock(program, file);
}

void FollowUserFile(Program& program) {
  if (program.options.dry_run || !program.instance_lock) return;
  const platform::OpenFileFacts& file = program.outcome.user_file;
  if (file.path.empty()) return;
  const std::string& held = program.instance_lock->path();
  const std::string in_held_folder =
      platform::PathInFolder(platform::FolderOf(held), LockNameInStateFolder(file));
  if (held == LockBeside(file) || held == in_held_folder) return;
  // The new lock is held before the old one goes, so the file opened is never unguarded.
  std::unique_ptr<platform::InstanceLock> lock = TakeUserFileLock(program, file);
  program.instance_lock = std::move(lock);
}

}  // namespace veltra
