#include "journal/journal_stack.hpp"

#include <algorithm>

#include "journal/journal_reader.hpp"
#include "journal/pass_journal.hpp"

namespace veltra::journal {

namespace {

// Newest first: by sequence; journals of the first version, which have none, after them by
// the time they hold.
bool Newer(const StackEntry& a, const StackEntry& b) {
  if (a.header.sequence != b.header.sequence) return a.header.sequence > b.header.sequence;
  if (a.header.time != b.header.time) return a.header.time > b.header.time;
  return a.path > b.path;
}

// How many changes the journal holds: its end item says, else every item is read.
void CountChanges(JournalReader& reader, StackEntry& entry) {
  if (std::optional<std::int64_t> ended = reader.EndCount()) {
    entry.changes = *ended;
    entry.complete = true;
    return;
  }
  if (!reader.Check(entry.problem)) {
    entry.changes = -1;
    return;
  }
  entry.changes = reader.check().entries;
  // A journal of the first version has no end item: the program that wrote it finished no undo
  // later, so an undo of that version counts as one that ran to its end.
  entry.complete = reader.check().complete || reader.header().version < 2;
}

int TargetOf(const std::vector<StackEntry>& stack, const StackEntry& undo) {
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const JournalHeader& header = stack[i].header;
    bool same = undo.header.undoes_sequence != 0
                    ? header.sequence == undo.header.undoes_sequence
                    : platform::AbsoluteHostPath(stack[i].path) == undo.header.undoes;
    if (same && &stack[i] != &undo) return static_cast<int>(i);
  }
  return -1;
}

// Newest first, so that whether an undo is in force is known before its run is looked at.
void WorkOutStates(std::vector<StackEntry>& stack) {
  std::vector<bool> taken_back(stack.size(), false);
  for (std::size_t i = 0; i < stack.size(); ++i) {
    StackEntry& entry = stack[i];
    if (entry.header.kind == "undo") entry.target = TargetOf(stack, entry);
    if (taken_back[i]) {
      entry.state = JournalState::kTakenBack;
    } else if (entry.header.kind != "undo") {
      entry.state = JournalState::kActive;
    } else if (!entry.complete) {
      bool finished = entry.target >= 0 && taken_back[static_cast<std::size_t>(entry.target)];
      entry.state = finished ? JournalState::kSuperseded : JournalState::kIncomplete;
    } else {
      entry.state = JournalState::kActive;
      if (entry.target >= 0) taken_back[static_cast<std::size_t>(entry.target)] = true;
    }
  }
}

}  // namespace

bool BelongsTo(const JournalHeader& header, const platform::OpenFileFacts& file) {
  return header.device == file.device && header.inode == file.inode;
}

std::vector<StackEntry> ReadStack(platform::JournalHost& host, const std::string& folder,
                                  const platform::OpenFileFacts* file) {
  std::vector<StackEntry> stack;
  for (const std::string& path : host.FilesEndingIn(folder, kJournalSuffix)) {
    StackEntry entry;
    std::optional<JournalReader> reader = OpenJournal(host, path, entry.problem);
    if (!reader || (file && !BelongsTo(reader->header(), *file))) continue;
    entry.path = path;
    entry.header = reader->header();
    CountChanges(*reader, entry);
    stack.push_back(std::move(entry));
  }
  std::sort(stack.begin(), stack.end(), Newer);
  WorkOutStates(stack);
  return stack;
}

std::uint64_t NextSequence(platform::JournalHost& host, const std::string& folder) {
  std::uint64_t highest = 0;
  for (const std::string& path : host.FilesEndingIn(folder, kJournalSuffix)) {
    std::string problem;
    if (std::optional<JournalReader> reader = OpenJournal(host, path, problem)) {
      highest = std::max(highest, reader->header().sequence);
    }
  }
  return highest + 1;
}

UndoPick PickUndo(const std::vector<StackEntry>& stack) {
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].state == JournalState::kIncomplete) {
      return {stack[i].target, static_cast<int>(i)};
    }
  }
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const StackEntry& entry = stack[i];
    if (entry.state != JournalState::kActive || entry.changes == 0) continue;
    // An undo in force is taken back only where it put a run back in force (an undo of an
    // undo); the undo of a run stays, its run being what is taken back.
    bool reapplies = entry.header.kind == "undo" && entry.target >= 0 &&
                     stack[static_cast<std::size_t>(entry.target)].header.kind == "undo";
    if (entry.header.kind != "undo" || reapplies) return {static_cast<int>(i), -1};
  }
  return {};
}

std::string StateName(JournalState state) {
  switch (state) {
    case JournalState::kActive:
      return "active";
    case JournalState::kTakenBack:
      return "taken back";
    case JournalState::kIncomplete:
      return "incomplete";
    case JournalState::kSuperseded:
      return "incomplete, finished later";
  }
  return "active";
}

}  // namespace veltra::journal
