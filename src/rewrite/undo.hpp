// Taking a run back from its journal: every journaled record that still holds the user the
// entry names and the byte the run wrote gets its old byte again; the others are left and
// counted by reason. The undo writes a journal of its own, so that it can be taken back in
// turn (which puts the run back), and marks it once it has run to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_reader.hpp"
#include "journal/journal_stack.hpp"
#include "runtime/program.hpp"

namespace veltra {

struct UndoCounts {
  std::int64_t restored = 0;           // put back to the old byte
  std::int64_t already_as_before = 0;  // holds the old byte: never written, or put back before
  std::int64_t changed_since = 0;      // another byte now: something changed it since; left
  std::int64_t another_user = 0;       // the record holds another user now; left
  std::int64_t beyond_end = 0;         // no longer inside the file; left
};

// Opens the journal at `path`, reads every item and checks it against the board's user file
// (outcome.user_file, as its check before the lists found it; the file must not be open);
// nullopt with `problem` set when it is damaged, no journal, or of another file (a journal of
// the first version also when the file has fewer bytes than when it was written). A journal
// of the file that was at this very path, replaced since, whose entries name their users, is
// of this file.
std::optional<journal::JournalReader> LoadJournalFor(Program& program, const std::string& path,
                                                     std::string& problem);

// Whether the user file open in program.access still holds what the entry wrote: its record
// holds the entry's user and the byte the entry put there. What the stack decides a run taken
// back by.
bool FileStillHolds(Program& program, const journal::ByteChange& change);

// The stack of the board's journals in `folder` (journal_stack.hpp), each run in force decided
// from the user file as well: it is opened (for reading only in a dry run) and closed again.
std::vector<journal::StackEntry> ReadBoardStack(Program& program, const std::string& folder);

// Why a journal that is not of the user file's device and inode is not of this file: replaced
// at the same path, but its entries name no users; moved; of another board. Empty when its
// undo may go ahead on the file now at the journal's path, record by record.
std::string WhyNotOfThisFile(Program& program, const journal::JournalHeader& header,
                             const std::string& journal_path);

// Undoes the journal's changes in the board's user file, newest first, journaling them as the
// pass would (program.options) in the folder of the journal taken back, then commits the file.
// A journal none of whose entries finds its user in its record is refused as another file's
// before anything is written. File errors end the run in ReportFileError; the user file
// replaced under the undo ends it in ErrorTrap.
UndoCounts UndoChanges(Program& program, journal::JournalReader& journal,
                       const std::string& journal_path);

}  // namespace veltra
