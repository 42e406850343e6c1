// One VELTRA at a time on a user file: a run that may write it holds, from the check of the
// file before the lists to its end, a lock that only VELTRA takes (the user file itself is
// never locked: the board's own software keeps working on it).
//
// The lock file is "<user file>.veltra-lock" beside the user file, so that only those who may
// change the board's folder can make or hold it. Where that folder cannot take a file, it is
// "veltra-<device>-<inode>.lock" in this user's state folder, which keeps off only this
// user's other VELTRAs; the summary says so. A file at the lock's path that a VELTRA did not
// make is left untouched and the run refuses, naming it.
#pragma once

#include "runtime/program.hpp"

namespace veltra {

// Takes the lock for the user file checked (program.outcome.user_file) unless this run reads
// only (a dry run, a listing). When another VELTRA holds it, or it cannot be taken, the run
// ends in ErrorTrap, naming the other process where the host tells it, before anything is
// written.
void HoldUserFile(Program& program);

// For the pass and the undo, once they have opened the user file: when the file opened is not
// the one locked (the name now leads to another file), the lock is taken for the file opened
// and the other let go, or the run ends in ErrorTrap before a byte is written.
void FollowUserFile(Program& program);

}  // namespace veltra
