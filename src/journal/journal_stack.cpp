#include "journal/journal_stack.hpp"

#include <algorithm>
#include <cctype>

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

// Journals by sequence; one whose header does not read has only the time of its name, and
// goes before the first journal made in the same second or earlier.
void SortNewestFirst(std::vector<StackEntry>& stack) {
  std::vector<StackEntry> by_name;
  for (StackEntry& entry : stack) {
    if (!entry.header_read) by_name.push_back(std::move(entry));
  }
  std::erase_if(stack, [](const StackEntry& entry) { return !entry.header_read; });
  std::sort(stack.begin(), stack.end(), Newer);
  for (StackEntry& entry : by_name) {
    auto older = std::find_if(stack.begin(), stack.end(), [&](const StackEntry& other) {
      return other.header.time <= entry.header.time;
    });
    stack.insert(older, std::move(entry));
  }
}

// How many changes the journal holds, every item read and checked: damage anywhere (a block's
// checksum, a cut) is told, never passed over.
void CountChanges(JournalReader& reader, StackEntry& entry) {
  JournalCondition condition = reader.Assess();
  if (condition.ending == JournalEnding::kDamaged) {
    entry.changes = -1;
    entry.problem = condition.damage;
    entry.state = JournalState::kDamaged;
    return;
  }
  entry.changes = condition.entries;
  // A journal of the first version has no end item: the program that wrote it finished no undo
  // later, so an undo of that version counts as one that ran to its end.
  entry.complete = condition.ending == JournalEnding::kComplete || reader.header().version < 2;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The name's board part is the board's, or the board's with the "-2" that tells apart two
// journals of one second.
bool NameIsOfBoard(const std::string& named, const std::string& board_part) {
  if (board_part.empty() || named.empty()) return false;
  if (named == board_part) return true;
  return named.starts_with(board_part + "-") && AllDigits(named.substr(board_part.size() + 1));
}

bool OfTheFile(const JournalHeader& header, const platform::OpenFileFacts* file) {
  return !file || BelongsTo(header, *file) || OfSamePath(header, *file);
}

std::string FileName(const std::string& path) {
  return path.substr(path.find_last_of("/\\") + 1);
}

int TargetOf(const std::vector<StackEntry>& stack, const StackEntry& undo) {
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const StackEntry& other = stack[i];
    if (&other == &undo || !other.header_read) continue;
    // By sequence and file name where the undo has a sequence, so that the stack is the same
    // after its folder moves, and a journal that took the sequence of one whose header no
    // longer reads is not taken for it.
    bool same = undo.header.undoes_sequence != 0
                    ? other.header.sequence == undo.header.undoes_sequence &&
                          FileName(other.path) == FileName(undo.header.undoes)
                    : platform::AbsoluteHostPath(other.path) == undo.header.undoes;
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// Whether the user file still holds any change of the journal at `path`.
bool FileHoldsAny(platform::JournalHost& host, const std::string& path, const FileHolds& holds) {
  std::string problem;
  std::optional<JournalReader> reader = OpenJournal(host, path, problem);
  if (!reader || !reader->Check(problem)) return true;  // it cannot tell: it stays in force
  bool held = false;
  reader->ForEach(
      false,
      [&](const ByteChange& change) {
        held = holds(change);
        return !held;
      },
      problem);
  return held;
}

// Newest first, so that whether an undo is in force is known before its target is looked at.
void WorkOutTakenBack(std::vector<StackEntry>& stack) {
  std::vector<bool> taken_back(stack.size(), false);
  for (std::size_t i = 0; i < stack.size(); ++i) {
    StackEntry& entry = stack[i];
    if (entry.damaged()) continue;
    if (entry.is_undo()) entry.target = TargetOf(stack, entry);
    if (taken_back[i]) {
      entry.state = JournalState::kTakenBack;
    } else if (!entry.complete) {
      entry.state = !entry.is_undo()   ? JournalState::kStopped
                    : entry.target < 0 ? JournalState::kOrphaned
                                       : JournalState::kIncomplete;
    } else {
      entry.state = JournalState::kActive;
      if (entry.is_undo() && entry.target >= 0) {
        taken_back[static_cast<std::size_t>(entry.target)] = true;
      }
    }
  }
}

// Whether journal `newer` will be taken back or finished by a bare undo before the run at
// `run`: a run in force, an incomplete undo of another journal that may still be pending, or a
// damaged journal, which may be either.
bool ComesFirst(const std::vector<StackEntry>& stack, std::size_t newer, std::size_t run) {
  const StackEntry& entry = stack[newer];
  if (entry.damaged()) return true;  // what it is cannot be told
  if (!entry.is_undo()) return entry.in_force();
  if (entry.state != JournalState::kIncomplete || entry.changes <= 0) return false;
  const int target = entry.target;
  if (target == static_cast<int>(run)) return false;
  return static_cast<std::size_t>(target) > run ||
         stack[static_cast<std::size_t>(target)].in_force();
}

// A run in force whose changes the file no longer holds is taken back by the file, unless
// something newer is still to be taken back first: undoing that may give the run's bytes back.
void WorkOutFromFile(platform::JournalHost& host, std::vector<StackEntry>& stack,
                     const FileHolds& holds) {
  if (!holds) return;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    StackEntry& entry = stack[i];
    if (entry.is_undo() || !entry.in_force()) continue;
    bool waits = false;
    for (std::size_t newer = 0; newer < i && !waits; ++newer) {
      waits = ComesFirst(stack, newer, i);
    }
    if (!waits && !FileHoldsAny(host, entry.path, holds)) {
      entry.state = JournalState::kGoneFromFile;
    }
  }
}

// An incomplete undo is pending while the journal it takes back is in force and the file still
// holds a change of it; otherwise its work is done.
void WorkOutPending(platform::JournalHost& host, std::vector<StackEntry>& stack,
                    const FileHolds& holds) {
  for (StackEntry& entry : stack) {
    if (entry.state != JournalState::kIncomplete) continue;
    // Stopped before it put anything back: nothing of it is left to finish.
    if (entry.changes <= 0) entry.state = JournalState::kSuperseded;
    if (entry.changes <= 0) continue;
    const StackEntry& target = stack[static_cast<std::size_t>(entry.target)];
    bool pending = target.in_force() &&
                   (!holds || !target.is_undo() || FileHoldsAny(host, target.path, holds));
    if (!pending) entry.state = JournalState::kSuperseded;
  }
}

// A journal whose header does not read, there only by what its name tells.
StackEntry DamagedByName(const std::string& path, const std::string& problem) {
  StackEntry entry;
  entry.path = path;
  entry.problem = problem;
  entry.changes = -1;
  entry.state = JournalState::kDamaged;
  entry.header.kind = "?";
  entry.header.time = FactsOfName(path).time;
  return entry;
}

// Whether a damaged journal may be newer than `than`: by sequence where both have one, else by
// time, a journal of the same second counting as newer.
bool MayBeNewer(const StackEntry& damaged, const StackEntry& than) {
  if (damaged.header_read && damaged.header.sequence != 0 && than.header.sequence != 0) {
    return damaged.header.sequence > than.header.sequence;
  }
  return damaged.header.time.empty() || damaged.header.time >= than.header.time;
}

}  // namespace

bool BelongsTo(const JournalHeader& header, const platform::OpenFileFacts& file) {
  return header.device == file.device && header.inode == file.inode;
}

bool OfSamePath(const JournalHeader& header, const platform::OpenFileFacts& file) {
  return header.version >= 2 && !file.path.empty() && header.user_file == file.path;
}

NameFacts FactsOfName(const std::string& path) {
  std::string name = FileName(path);
  const std::string suffix = kJournalSuffix;
  if (!name.ends_with(suffix)) return {};
  name.resize(name.size() - suffix.size());
  // "20261223-170509-BOARD"
  if (name.size() < 17 || name[8] != '-' || name[15] != '-' ||
      !AllDigits(std::string_view(name).substr(0, 8)) ||
      !AllDigits(std::string_view(name).substr(9, 6))) {
    return {};
  }
  NameFacts facts;
  facts.time = name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + "T" +
               name.substr(9, 2) + ":" + name.substr(11, 2) + ":" + name.substr(13, 2) + "Z";
  facts.board_part = name.substr(16);
  return facts;
}

std::vector<StackEntry> ReadStack(platform::JournalHost& host, const std::string& folder,
                                  const StackOf& of) {
  std::vector<StackEntry> stack;
  for (const std::string& path : host.FilesEndingIn(folder, kJournalSuffix)) {
    std::string problem;
    std::optional<JournalReader> reader = OpenJournal(host, path, problem);
    StackEntry entry;
    if (reader) {
      if (!OfTheFile(reader->header(), of.file)) continue;
      entry.path = path;
      entry.header = reader->header();
      entry.header_read = true;
      CountChanges(*reader, entry);
    } else if (!of.file || NameIsOfBoard(FactsOfName(path).board_part, of.board_name_part)) {
      entry = DamagedByName(path, problem);
    } else {
      continue;
    }
    if (std::optional<platform::FileIdentity> identity = host.IdentityOf(path)) {
      entry.bytes = identity->size;
      // A journal is made before the change it holds: one of no bytes holds none.
      if (!entry.header_read && identity->regular && entry.bytes == 0) {
        entry.state = JournalState::kEmpty;
        entry.problem = "an empty file";
      }
    }
    stack.push_back(std::move(entry));
  }
  SortNewestFirst(stack);
  WorkOutTakenBack(stack);
  WorkOutFromFile(host, stack, of.holds);
  WorkOutPending(host, stack, of.holds);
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
  UndoPick pick;
  int picked = -1;
  for (std::size_t i = 0; i < stack.size() && picked < 0; ++i) {
    if (stack[i].state == JournalState::kIncomplete) {
      pick = {stack[i].target, static_cast<int>(i)};
      picked = pick.target;
    }
  }
  for (std::size_t i = 0; i < stack.size() && picked < 0; ++i) {
    if (!stack[i].is_undo() && stack[i].in_force()) {
      pick.target = static_cast<int>(i);
      picked = pick.target;
    }
  }
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (!stack[i].damaged()) continue;
    if (picked < 0 || MayBeNewer(stack[i], stack[static_cast<std::size_t>(picked)])) {
      pick.blocked_by = static_cast<int>(i);
      break;
    }
  }
  return pick;
}

std::string StateName(JournalState state) {
  switch (state) {
    case JournalState::kActive:
      return "active";
    case JournalState::kStopped:
      return "stopped";
    case JournalState::kTakenBack:
      return "taken back";
    case JournalState::kGoneFromFile:
      return "gone from the file";
    case JournalState::kIncomplete:
      return "incomplete";
    case JournalState::kSuperseded:
      return "incomplete, finished later";
    case JournalState::kOrphaned:
      return "incomplete, its journal not here";
    case JournalState::kDamaged:
      return "damaged";
    case JournalState::kEmpty:
      return "empty";
  }
  return "active";
}

}  // namespace veltra::journal
