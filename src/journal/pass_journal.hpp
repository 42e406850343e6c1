// The journal of the update pass: made as the pass starts, told of each byte of the user file
// before it is written (program.change_log), put on the disk before the user file's commit.
#pragma once

#include <cstdint>
#include <string>

#include "frame/program.hpp"
#include "journal/journal_format.hpp"

namespace veltra {

// Where a run's journal goes when the command line names none: the state folder, a name of
// the time and the board ("20261223-170509-QUILLMOOR-BBS.vjournal"). Empty with `problem`
// set when there is no state folder.
std::string DefaultJournalPath(Program& program, std::string& problem);

// The header that identifies this run: the user file (open in program.access) and the
// operator's choices.
journal::JournalHeader PassJournalHeader(Program& program);

// Makes the run's journal unless the run keeps none (or is a dry run). A journal that cannot
// be made ends the run in ErrorTrap before any record is changed.
void StartPassJournal(Program& program);
// The same with a header of the caller's (an undo's).
void StartJournal(Program& program, const journal::JournalHeader& header);
// Puts every change on the disk, before the user file's commit; a journal that cannot be
// synced ends the run in ErrorTrap.
void SyncPassJournal(Program& program);
// Puts the changes on the disk once they have waited a second, whether or not more come: the
// pass calls it as it shows its progress.
void SyncPassJournalIfDue(Program& program);
// The same on the way out of a stopped run, where nothing can be reported any more.
void SyncJournalOnStop(Program& program);
// Closes the journal after the run, however it ended.
void FinishPassJournal(Program& program);

// The file name suffix of journals.
inline constexpr const char* kJournalSuffix = ".vjournal";

}  // namespace veltra
