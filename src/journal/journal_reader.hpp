// Reading a journal back, trusting nothing in it: the header is read from at most its first
// 64 KiB, the items are streamed through a buffer of fixed size whatever the file claims, every
// item is checked, and damage anywhere but a torn last block refuses the whole journal. An
// entry that names record 0 (the header), a record beyond any plausible user file or an offset
// other than that record's protocol byte is refused too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_format.hpp"
#include "platform/journal_host.hpp"

namespace veltra::journal {

// What reading every item found.
struct JournalCheck {
  std::int64_t entries = 0;
  // Bytes after the last sound entry that are not all zero: the torn last block of a run that
  // ended mid-write.
  std::size_t torn_bytes = 0;
  bool complete = false;  // ends in its end item: the run or undo ran to its end
};

// How a journal ends, as a listing and the undo tell it.
enum class JournalEnding {
  kComplete,  // the run or undo ran to its end, and every entry it recorded is there
  kStopped,   // its entries check, but it records no sound count: the run was stopped or killed
  kDamaged,   // something in it is unsound, or it cannot be read
};

struct JournalCondition {
  JournalEnding ending = JournalEnding::kDamaged;
  // Complete: the count it records; stopped: the sound entries; damaged: 0.
  std::int64_t entries = 0;
  // Stopped: bytes after the last sound entry (an entry cut off while it was written).
  std::size_t torn_bytes = 0;
  std::string damage;  // damaged: why, a phrase ("a journal damaged at byte 4130, ...")
};

class JournalReader {
 public:
  // Reads and checks the header; nullopt with `problem` (a phrase: "not a VELTRA journal")
  // when it is not a journal this program can read.
  static std::optional<JournalReader> Open(std::unique_ptr<platform::JournalSource> source,
                                           std::string& problem);

  const JournalHeader& header() const { return header_; }

  // Reads and checks every item; false with `problem` when the journal is damaged or holds
  // an entry that is refused. Needed before the entries are visited.
  bool Check(std::string& problem);
  const JournalCheck& check() const { return check_; }

  // The count of entries a journal that ran to its end records, from its end item (version
  // 2) or its count line (version 3) alone, without reading the entries (a listing needs no
  // more); nullopt when it records none. Assess tells whether the entries are all there.
  std::optional<std::int64_t> EndCount();

  // Reads and checks every item (as Check does) and says how the journal ends. A journal of
  // the first version records no count: at best it is stopped.
  JournalCondition Assess();

  // Calls `visit` with each entry, oldest or newest first, until it returns false; false with
  // `problem` when the file no longer reads as Check read it.
  using Visit = std::function<bool(const ByteChange&)>;
  bool ForEach(bool newest_first, const Visit& visit, std::string& problem);

 private:
  JournalReader(std::unique_ptr<platform::JournalSource> source, DecodedHeader decoded);
  std::int64_t EntryPosition(std::int64_t index) const;
  // Check's and ForEach's work, by version; the checks throw reading::Refused.
  void CheckItems();
  void CheckPacked();
  std::size_t TornTail(std::int64_t from, std::size_t torn_room);
  bool ForEachItem(bool newest_first, const Visit& visit, std::string& problem);
  bool ForEachPacked(bool newest_first, const Visit& visit, std::string& problem);
  ByteChange ChangeOf(const struct PackedEntry& entry) const;

  std::unique_ptr<platform::JournalSource> source_;
  JournalHeader header_;
  std::int64_t items_start_ = 0;
  std::uint32_t seed_ = 0;
  JournalCheck check_;
  bool checked_ = false;
  std::optional<std::int64_t> count_;  // version 3: what its count line records
  std::int64_t packed_blocks_ = 0;     // version 3: the blocks that hold items
  std::int64_t last_block_entries_ = 0;
};

// A journal opened from `path` through the host's files and its header read; nullopt with
// `problem` (a phrase, as Open gives it) when it cannot be opened, is not a regular file or is
// no journal.
std::optional<JournalReader> OpenJournal(platform::JournalHost& host, const std::string& path,
                                         std::string& problem);

// The folder the run of the journal at `path` was started in, when its header names one that
// is there; nullopt otherwise.
std::optional<std::string> BoardOf(platform::JournalHost& host, const std::string& path);

// A journal in memory, read whole: what tests and the fuzz target check.
struct ReadJournal {
  JournalHeader header;
  std::vector<ByteChange> changes;
  std::size_t torn_bytes = 0;
  bool complete = false;
};
// nullopt with `problem` set when the bytes are not a sound journal this program can read.
std::optional<ReadJournal> ParseJournal(std::string_view bytes, std::string& problem);

// The bytes of `text` as a journal source.
std::unique_ptr<platform::JournalSource> MemorySource(std::string_view bytes);

}  // namespace veltra::journal
