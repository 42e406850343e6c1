// Taking a run back from its journal: every journaled byte that still holds the value the
// run wrote gets its old value again; a byte something else changed since is left alone and
// counted. The undo writes a journal of its own, so that it can be taken back in turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/program.hpp"
#include "journal/journal_format.hpp"

namespace veltra {

struct UndoCounts {
  std::int64_t restored = 0;       // put back to the old byte
  std::int64_t never_written = 0;  // already the old byte: the run ended before writing it
  std::int64_t changed_since = 0;  // neither: another process changed it since; left
  std::int64_t beyond_end = 0;     // no longer inside the file; left
};

// The newest journal in the state folder that belongs to the board's user file, as its
// check before the lists found it (outcome.user_file); empty with `problem` set when there is
// none.
std::string NewestJournalFor(Program& program, std::string& problem);

// Reads and checks the journal at `path` against the board's user file (outcome.user_file;
// the file must not be open); nullopt with `problem` set when it does not belong to that file
// or the file has fewer bytes than when the journal was written.
std::optional<journal::ReadJournal> LoadJournalFor(Program& program, const std::string& path,
                                                   std::string& problem);

// Undoes the journal's changes in the board's user file, journaling them as the pass would
// (program.options), then commits the file. File errors end the run in ReportFileError.
UndoCounts UndoChanges(Program& program, const journal::ReadJournal& journal,
                       const std::string& journal_path);

}  // namespace veltra
