// Reading the items of a journal of version 3 (packed_entries.hpp), a block of 4 KiB at a
// time whatever the file's length: every block but the last full and sealed, the last sealed
// when the run ran to its end, else its items checked one by one up to the first that does
// not check, after which only the bytes of that one item may be other than zero.
#include <algorithm>
#include <vector>

#include "boardfiles/user_file.hpp"
#include "journal/journal_reader.hpp"
#include "journal/journal_reader_parts.hpp"
#include "journal/packed_entries.hpp"

namespace veltra::journal {

namespace {

constexpr std::size_t kTailBuffer = 64 * 1024;

std::string Counted(std::int64_t n) {
  return std::to_string(n) + (n == 1 ? " entry" : " entries");
}

}  // namespace

ByteChange JournalReader::ChangeOf(const PackedEntry& entry) const {
  const std::int64_t offset = ProtocolByteOffset(entry.record, header_.record_length);
  return {entry.record, offset, entry.old_byte, entry.new_byte, entry.user, header_.user_key};
}

// The bytes after the last sound item: zeros, but for the `torn_room` bytes right after it
// (the item a run was writing when it was cut off). Returns how many of those are written.
std::size_t JournalReader::TornTail(std::int64_t from, std::size_t torn_room) {
  std::vector<char> buffer(kTailBuffer);
  std::int64_t last_written = -1;
  for (std::int64_t at = from;;) {
    std::size_t got = 0;
    if (int error = source_->ReadAt(at, buffer, got)) {
      throw reading::Refused{"a journal that cannot be read: " + platform::HostErrorText(error)};
    }
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == 0) continue;
      const std::int64_t byte = at + static_cast<std::int64_t>(i);
      if (byte >= from + static_cast<std::int64_t>(torn_room)) reading::DamagedAt(from);
      last_written = byte;
    }
    at += static_cast<std::int64_t>(got);
  }
  return last_written < 0 ? 0 : static_cast<std::size_t>(last_written + 1 - from);
}

void JournalReader::CheckPacked() {
  std::vector<char> block(kBlockBytes);
  std::vector<PackedEntry> entries;
  std::int64_t before = 0;
  std::int64_t total = 0;
  bool last_sealed = true;  // the last block that holds items
  for (std::uint64_t number = 0;; ++number) {
    const std::int64_t at = items_start_ + static_cast<std::int64_t>(number * kBlockBytes);
    std::size_t got = 0;
    if (int error = source_->ReadAt(at, block, got)) {
      throw reading::Refused{"a journal that cannot be read: " + platform::HostErrorText(error)};
    }
    ScannedBlock scanned =
        ScanBlock(std::span<const char>(block.data(), got), seed_, number, before, entries);
    for (const PackedEntry& entry : entries) {
      reading::RefuseImplausible(ChangeOf(entry), header_.record_length, ++total);
    }
    before = scanned.last_record;
    if (scanned.items > 0) {
      packed_blocks_ = static_cast<std::int64_t>(number) + 1;
      last_block_entries_ = scanned.entries;
    }
    if (scanned.end == ScannedBlock::End::kSealed) continue;
    const bool open = scanned.end == ScannedBlock::End::kOpen;
    last_sealed = scanned.items == 0 || !open;
    const std::size_t torn_room = !open                             ? 0
                                  : scanned.items == kItemsPerBlock ? kSealBytes
                                                                    : kPackedItemBytes;
    check_.torn_bytes = TornTail(at + static_cast<std::int64_t>(scanned.sound_bytes), torn_room);
    break;
  }
  check_.entries = total;
  if (!count_) return;
  // A journal that says it ran to its end holds what it says, its last block sealed.
  if (*count_ > total) {
    throw reading::Refused{"a journal cut short: it records " + Counted(*count_) + " and holds " +
                           std::to_string(total)};
  }
  if (*count_ < total) {
    throw reading::Refused{"a journal that holds more entries than the " + Counted(*count_) +
                           " it records"};
  }
  if (!last_sealed || check_.torn_bytes > 0) {
    throw reading::Refused{"a journal that ran to its end, its last block torn"};
  }
  check_.complete = true;
}

bool JournalReader::ForEachPacked(bool newest_first, const Visit& visit, std::string& problem) {
  std::vector<char> block(kBlockBytes);
  std::vector<PackedEntry> entries;
  std::int64_t before = 0;
  for (std::int64_t k = 0; k < packed_blocks_; ++k) {
    const std::int64_t number = newest_first ? packed_blocks_ - 1 - k : k;
    const std::int64_t at = items_start_ + number * static_cast<std::int64_t>(kBlockBytes);
    std::size_t got = 0;
    bool read = source_->ReadAt(at, block, got) == 0;
    if (newest_first && number == 0) before = 0;
    if (read && newest_first && number > 0) {
      // The block before is full and sealed: its seal gives the record this one counts from.
      char seal[kSealBytes];
      std::size_t seal_got = 0;
      read = source_->ReadAt(at - static_cast<std::int64_t>(kSealBytes), seal, seal_got) == 0 &&
             seal_got == kSealBytes;
      before = read ? SealedLastRecord(seal) : 0;
    }
    ScannedBlock scanned = ScanBlock(std::span<const char>(block.data(), read ? got : 0), seed_,
                                     static_cast<std::uint64_t>(number), before, entries);
    const bool last = number == packed_blocks_ - 1;
    if (!read || (last ? scanned.entries != last_block_entries_
                       : scanned.end != ScannedBlock::End::kSealed)) {
      problem = "a journal that changed while it was read";
      return false;
    }
    before = scanned.last_record;
    if (newest_first) std::reverse(entries.begin(), entries.end());
    for (const PackedEntry& entry : entries) {
      if (!visit(ChangeOf(entry))) return true;
    }
  }
  return true;
}

}  // namespace veltra::journal
