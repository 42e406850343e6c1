// What ended a run that failed, made where it failed. The error report on the screen, the
// summary after the run, its advice and the exit status are all drawn from this one record.
#pragma once

#include <cstddef>
#include <string>

namespace veltra {

// What failed, as the operator can act on it: one kind, one piece of advice.
enum class FailureKind {
  kBoardFileNotFound,   // MAKEWILD.DAT or SECLEVEL.DAT: neither in the board's folder nor on PATH
  kUserFileNotFound,    // no file where MAKEWILD.DAT says the user file is
  kBoardFileUnusable,   // a board file that does not hold what the run needs
  kAccessRefused,       // the system refused a request on a board file
  kWriteAccessRefused,  // the system refused to open the user file for writing
  kFileInUse,           // another program holds the file open
  kCannotOpen,
  kLength,  // the file's length could not be asked
  kRead,
  kWrite,
  kFlush,
  kClose,
  kFileReplaced,  // the user file no longer has its name: moved, removed or replaced
  kFileCut,       // another program cut the user file short
  kJournal,       // the journal cannot be written, read, or does not fit the user file
  kLock,          // the lock that keeps a second VELTRA off the user file
  kPlatform,      // a run-time failure of the platform, by its number
};

// How many kinds there are: every table by kind has this many rows.
inline constexpr std::size_t kFailureKinds = static_cast<std::size_t>(FailureKind::kPlatform) + 1;

// What the program last asked of the board file, for saying what failed.
enum class FileOperation {
  kNone,
  kOpenForReading,
  kOpenForWriting,
  kFindLength,
  kRead,
  kWrite,
  kWriteWithoutRoom,  // a write into a page the system had no room on the disk for
  kFlush,
  kClose,
};

struct Failure {
  FailureKind kind = FailureKind::kPlatform;
  std::string dos_name;  // the board file, as DOS was given it; empty when none
  FileOperation operation = FileOperation::kNone;
  int result_code = 0;     // of the file request that failed, as "ECode error" shows it; 0 none
  int element_index = 0;   // shown beside the result code
  int failure_number = 0;  // the platform's run-time failure number ("TRACEBACK"); 0 none
  std::string host_path;   // the file as its open handle named it; empty when it told nothing
  int host_error = 0;      // the system's reason, 0 when it gave none
  std::string message;     // what the report shows on row 20: the run's context message
  std::string account;     // the host's whole account where it has one (the journal, the lock)
};

}  // namespace veltra
