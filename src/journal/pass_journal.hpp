// The journal of the update pass: told of each byte of the user file before it is written
// (program.change_log), its file made just before the first change, put on the disk before the
// user file's commit. A run that changes nothing leaves no journal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "journal/journal_format.hpp"
#include "runtime/program.hpp"

namespace veltra {

// Where a run's journal goes when the command line names none: the state folder, a name of
// the time and the board ("20261223-170509-QUILLMOOR-BBS.vjournal"). Empty with `problem`
// set when there is no state folder.
std::string DefaultJournalPath(Program& program, std::string& problem);

// The board's name as a journal's file name holds it ("QUILLMOOR-BBS").
std::string JournalNameBoardPart(std::string_view board_name);

// The header of this run's choices (the user file's part is filled in when the journal is
// made, from the open file).
journal::JournalHeader PassJournalHeader(Program& program);

// Before the operator chooses anything: makes sure the run's journal can be created where it
// will go (options.journal_file, else a new file in options.journal_folder or the state
// folder), by creating a trial file there and removing it. A journal that cannot be made ends
// the run in ErrorTrap, naming the path and the system's reason. Nothing to do for a dry run
// or a run that keeps no journal.
void CheckJournalCanBeMade(Program& program);

// Readies the run's journal unless the run keeps none (or is a dry run): its file is made,
// for the user file open in program.access, just before the first change is written. A
// journal that cannot be made then ends the run in ErrorTrap before that change.
void StartPassJournal(Program& program);
// The same with a header of the caller's (an undo's); `folder`, when given, is where the
// journal goes unless the command line names one. The journal takes the next sequence number
// of the folder it goes in when it is made.
void StartJournal(Program& program, const journal::JournalHeader& header,
                  const std::string& folder = {});
// The run ran to its end: the journal, if one was made, is marked so (after the user file's
// commit). A journal that cannot take the mark ends the run in ErrorTrap.
void CompletePassJournal(Program& program);
// Puts every change on the disk, before the user file's commit; a journal that cannot be
// synced ends the run in ErrorTrap.
void SyncPassJournal(Program& program);
// Puts the changes on the disk once they have waited a second, whether or not more come: the
// pass calls it as it shows its progress.
void SyncPassJournalIfDue(Program& program);
// The same on the way out of a stopped run, where nothing can be reported any more.
void SyncJournalOnStop(Program& program);
// A stop during the pass or an undo ends the run without the reports: the journal and what
// was written to the user file (open in program.access) are flushed all the same. A failure to
// flush cannot be reported any more; the stop goes on.
void CommitOnStop(Program& program);
// Closes the journal after the run, however it ended.
void FinishPassJournal(Program& program);

// The file name suffix of journals.
inline constexpr const char* kJournalSuffix = ".vjournal";

}  // namespace veltra
