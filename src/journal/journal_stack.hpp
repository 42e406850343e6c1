// The journals of one folder as a stack, by these rules:
//
// - A journal is a run (a pass) or an undo of one named journal; an undo of an undo is a redo.
//   Each holds its place in the folder (a sequence number taken when it was made).
// - A journal is taken back when a completed undo of it is in force; otherwise it is in force
//   if it holds entries. A run whose entries the user file no longer holds (no record holds the
//   entry's user and the byte the run wrote) counts as taken back too, once nothing newer is
//   left for a bare undo to take back first (that could give its bytes back): decided from
//   the file, so an undo whose own journal was lost (a full disk, --no-journal) leaves no run
//   pending for good.
// - An undo that did not run to its end is pending while it holds entries, is in force, and
//   the journal it takes back is in force with some entry still held by the file (an undo of a
//   journal not in the folder, or whose header no longer reads, is not).
// - A bare --undo finishes the newest pending undo, else takes back the newest run in force
//   (never an undo journal), else there is nothing to undo.
//
// A journal that cannot be read or is damaged stays in the stack as damaged, never passed over:
// a bare undo does not reason past one of its board that is newer than what it would take back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_format.hpp"
#include "platform/dos.hpp"
#include "platform/journal_host.hpp"

namespace veltra::journal {

enum class JournalState {
  kActive,        // in force: it ran to its end
  kStopped,       // a run that did not run to its end; in force when it holds entries
  kTakenBack,     // a completed undo of it is in force
  kGoneFromFile,  // a run none of whose changes the user file holds any more
  kIncomplete,    // an undo that did not run to its end, still pending
  kSuperseded,    // an undo that did not run to its end, whose work is done since
  kOrphaned,      // an undo that did not run to its end, of a journal not in the folder
  kDamaged,       // it cannot be read, or it is damaged
  kEmpty,         // a file of no bytes: made, and nothing written yet (no change was made)
};

struct StackEntry {
  std::string path;
  JournalHeader header;      // as far as it reads; for a damaged one, what its name tells
  bool header_read = false;  // the header read soundly
  std::int64_t changes = 0;  // -1 when its entries cannot be read
  std::int64_t bytes = 0;    // the file's size
  bool complete = false;     // ran to its end
  std::string problem;       // why it cannot be read
  JournalState state = JournalState::kActive;
  int target = -1;  // for an undo: the index of the journal it takes back, -1 when not here

  bool is_undo() const { return header.kind == "undo"; }
  bool damaged() const { return state == JournalState::kDamaged; }
  // In force, for the stack's rules.
  bool in_force() const {
    return changes > 0 &&
           (state == JournalState::kActive || state == JournalState::kStopped ||
            state == JournalState::kIncomplete || state == JournalState::kSuperseded);
  }
};

// Whether the user file still holds what an entry wrote: the record holds the entry's user and
// the byte the entry put there.
using FileHolds = std::function<bool(const ByteChange&)>;

// Which journals of the folder are of the board's user file.
struct StackOf {
  const platform::OpenFileFacts* file = nullptr;  // nullptr: every journal that reads
  // The board's part of a journal's file name (JournalNameBoardPart): a journal whose header
  // does not read is of the board when its name says so.
  std::string board_name_part;
  FileHolds holds;  // none: no run is decided from the file
};

// The journal files in `folder` of the user file (its device and inode, or its real path for
// journals whose entries name their users), newest first, their states worked out. A file
// whose header does not read is there as damaged when its name is of the board.
std::vector<StackEntry> ReadStack(platform::JournalHost& host, const std::string& folder,
                                  const StackOf& of);

// The sequence number a journal made now in `folder` takes: one above every journal there.
std::uint64_t NextSequence(platform::JournalHost& host, const std::string& folder);

// What a bare --undo takes back: the journal a pending undo was taking back (that undo is then
// `resumes`), else the newest run in force. -1 when nothing is left. `blocked_by`: a damaged
// journal newer than what would be taken back (or any, when nothing would be), which the undo
// must not reason past.
struct UndoPick {
  int target = -1;
  int resumes = -1;
  int blocked_by = -1;
};
UndoPick PickUndo(const std::vector<StackEntry>& stack);

// "active", "stopped", "taken back", "gone from the file", "incomplete",
// "incomplete, finished later", "incomplete, its journal not here", "damaged", "empty".
std::string StateName(JournalState state);

// Whether the header identifies `file` by its device and inode.
bool BelongsTo(const JournalHeader& header, const platform::OpenFileFacts& file);
// Whether the journal is of the file at the same real path whatever its identity now, its
// entries naming their users (so that an undo of it checks each record's user).
bool OfSamePath(const JournalHeader& header, const platform::OpenFileFacts& file);

// What a journal's file name tells, for one whose header cannot be read: the time it was made
// ("2026-12-23T17:05:09Z") and the board's part ("QUILLMOOR-BBS"); empty when the name is not
// of that form.
struct NameFacts {
  std::string time;
  std::string board_part;
};
NameFacts FactsOfName(const std::string& path);

}  // namespace veltra::journal
