// What the user file's writes are told first: the run's journal implements it, so that every
// byte the pass or an undo changes is handed to the journal before it is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/program.hpp"

namespace veltra {

// One byte of the user file about to be written.
struct ByteWrite {
  std::int64_t record_number = 0;
  std::int64_t offset = 0;  // from the start of the file
  std::uint8_t old_byte = 0;
  std::uint8_t new_byte = 0;
  // How the journal knows the user whose record it is: ChangeLog::UserCheck of the name.
  std::uint64_t user_check = 0;
};

// Told of each byte of the user file before it is written (the run's journal).
class ChangeLog {
 public:
  virtual ~ChangeLog() = default;
  // Comes back only once the change may be made; otherwise the run ends in a report.
  virtual void BeforeWrite(Program& program, const ByteWrite& change) = 0;
  // The check by which the journal names the user of a record, from the decoded name: keyed,
  // so that no name can be chosen to pass for another.
  virtual std::uint64_t UserCheck(std::string_view user_name) const = 0;
  // Puts every change noted so far on the disk; 0 or the host's error number.
  virtual int Sync() = 0;
  // Syncs when the changes noted have waited a second or more; 0 or the host's error number.
  virtual int SyncIfDue() = 0;
  // The run ran to its end, every change made: marks the journal so, and syncs it.
  virtual int Complete() = 0;
  // Syncs and closes; 0 or the host's error number. Nothing is noted after it.
  virtual int Finish() = 0;
  virtual const std::string& path() const = 0;
};

}  // namespace veltra
