// The journals of one folder as a stack: each journal holds its place in it (a sequence
// number taken when it was made), and an undo's journal names the journal it takes back. A run
// is taken back by an undo that ran to its end, unless that undo is itself taken back (which
// puts the run back in force); an undo that was stopped or failed is incomplete until another
// undo of the same run has run to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_format.hpp"
#include "platform/dos.hpp"
#include "platform/journal_host.hpp"

namespace veltra::journal {

enum class JournalState { kActive, kTakenBack, kIncomplete, kSuperseded };

struct StackEntry {
  std::string path;
  JournalHeader header;
  std::int64_t changes = 0;  // -1 when its entries cannot be read
  bool complete = false;     // ran to its end
  std::string problem;       // why its entries cannot be read
  JournalState state = JournalState::kActive;
  int target = -1;  // for an undo: the index of the journal it takes back, -1 when not here
};

// The journal files in `folder` whose headers read, of the user file `file` when given,
// newest first, their states worked out. Files that are no regular files are passed over.
std::vector<StackEntry> ReadStack(platform::JournalHost& host, const std::string& folder,
                                  const platform::OpenFileFacts* file);

// The sequence number a journal made now in `folder` takes: one above every journal there.
std::uint64_t NextSequence(platform::JournalHost& host, const std::string& folder);

// What a bare --undo takes back: the run an incomplete undo was taking back (that undo is then
// `resumes`), else the newest run in force that changed something. -1 when nothing is left.
struct UndoPick {
  int target = -1;
  int resumes = -1;
};
UndoPick PickUndo(const std::vector<StackEntry>& stack);

// "active", "taken back", "incomplete", "superseded".
std::string StateName(JournalState state);

// Whether the header identifies `file` by its device and inode.
bool BelongsTo(const JournalHeader& header, const platform::OpenFileFacts& file);

}  // namespace veltra::journal
