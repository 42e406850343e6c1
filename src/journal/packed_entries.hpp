// The items of a journal of version 3, after its header: blocks of 4 KiB, each up to 272
// items of 15 bytes and then the block's seal of 16 bytes. A run that ran to its end seals its
// last block however few items it holds; a run cut off leaves it unsealed. Little-endian:
//
//   entry: step (2): 1 + the record number's distance from the previous entry's (the first
//          entry's from 0), zigzagged (0, -1, 1, -2, ... as 0, 1, 2, 3, ...), up to 65533;
//          old byte, new byte, the user check (8), the running check (3).
//   far:   FFFEh (2), the record number the next entry's step counts from (8), 0 0, the
//          running check (3): before an entry whose record is too far from the previous one.
//   seal:  FFFFh (2), the block's items (2), the record number of its last entry (8), the
//          running check (4, whole).
//
// The running check is the CRC32C register continued over bytes 0-11 of every item of the
// block in turn, from a start bound to the journal (its header's seed) and to the block's
// number; an item stores the register's low 3 bytes after its own first 12, the seal all 4.
// So an entry checks only in its place, behind the entries that were before it. A step of 0
// is never an item: the zeros of space reserved ahead and never filled.
//
// Where an entry's byte lies is not stored: the protocol byte of its record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "journal/crc32c.hpp"

namespace veltra::journal {

inline constexpr std::size_t kPackedItemBytes = 15;
inline constexpr std::size_t kSealBytes = 16;
inline constexpr std::size_t kItemsPerBlock = 272;
inline constexpr std::size_t kBlockBytes = kItemsPerBlock * kPackedItemBytes + kSealBytes;
static_assert(kBlockBytes == 4096);
inline constexpr std::uint16_t kFarStep = 0xFFFE;
inline constexpr std::uint16_t kSealStep = 0xFFFF;
// The farthest an entry's record may be from the previous one's without a far item.
inline constexpr std::int64_t kLongestStep = 32766;
// What one change can take at most: a far item, its seal, the entry and its seal.
inline constexpr std::size_t kLongestChange = 2 * (kPackedItemBytes + kSealBytes);

// The register a block's running check starts from.
std::uint32_t BlockCheckStart(Crc32cFunction crc, std::uint32_t seed, std::uint64_t block);

inline std::uint16_t StepOf(std::int64_t distance) {
  auto zigzag = static_cast<std::uint64_t>((distance << 1) ^ (distance >> 63));
  return static_cast<std::uint16_t>(zigzag + 1);
}
inline std::int64_t DistanceOf(std::uint16_t step) {
  std::uint64_t zigzag = step - 1u;
  return static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1);
}

// Stores `value` at `at`, little-endian: one store on a little-endian processor.
template <typename Word>
void StoreLittleEndian(char* at, Word value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    for (std::size_t i = 0; i < sizeof value; ++i) at[i] = static_cast<char>(value >> (8 * i));
  }
}

// Stores a journal's items, one change at a time, into memory the caller gives (the journal
// file's mapping): a few stores and one CRC of 12 bytes a change, no call to the host.
class PackedEncoder {
 public:
  explicit PackedEncoder(std::uint32_t seed);

  // Stores the change's entry at `at` (with a far item before it, and a seal after either,
  // when needed) and returns where its bytes end: at most kLongestChange bytes.
  char* Store(char* at, std::int64_t record, std::uint8_t old_byte, std::uint8_t new_byte,
              std::uint64_t user) {
    std::int64_t distance = record - last_record_;
    if (distance > kLongestStep || distance < -kLongestStep) {
      at = StoreFar(at, record);
      distance = 0;
    }
    StoreLittleEndian(at, std::uint32_t{StepOf(distance)} | std::uint32_t{old_byte} << 16 |
                              std::uint32_t{new_byte} << 24);
    StoreLittleEndian(at + 4, user);
    last_record_ = record;
    ++entries_;
    return EndItem(at);
  }
  // Seals the last block if it holds items; returns where the seal ends.
  char* SealLast(char* at);

  std::int64_t entries() const { return entries_; }

 private:
  // Checks the item whose first 12 bytes are at `at`, and seals the block once it is full.
  char* EndItem(char* at) {
    check_ = crc_(check_, at, 12);
    at[12] = static_cast<char>(check_);
    at[13] = static_cast<char>(check_ >> 8);
    at[14] = static_cast<char>(check_ >> 16);
    at += kPackedItemBytes;
    return ++in_block_ == kItemsPerBlock ? Seal(at) : at;
  }
  char* StoreFar(char* at, std::int64_t record);
  char* Seal(char* at);

  Crc32cFunction crc_;
  std::uint32_t seed_;
  std::uint64_t block_ = 0;
  std::size_t in_block_ = 0;
  std::uint32_t check_;
  std::int64_t last_record_ = 0;
  std::int64_t entries_ = 0;
};

// One block read back: its items checked in turn until the first that does not check (or
// that is not there), and the seal.
struct ScannedBlock {
  enum class End {
    kSealed,  // all 272 items and the seal
    kEnded,   // fewer items, sealed: the last block of a run that ran to its end
    kOpen,    // the items stop without a seal: the last block of a run cut off
  };
  End end = End::kOpen;
  std::size_t items = 0;
  std::int64_t entries = 0;
  // The record the next entry's step counts from: its last entry's, or a far item's after it.
  std::int64_t last_record = 0;
  std::size_t sound_bytes = 0;  // from the block's start: its sound items and seal
};

// An entry as a block gives it.
struct PackedEntry {
  std::int64_t record;
  std::uint8_t old_byte;
  std::uint8_t new_byte;
  std::uint64_t user;
};

// Checks the items of block `number` in `bytes` (the block's bytes the file holds, up to
// kBlockBytes), `before` being the record of the last entry before the block; its sound
// entries, in order, replace what `entries` held.
ScannedBlock ScanBlock(std::span<const char> bytes, std::uint32_t seed, std::uint64_t number,
                       std::int64_t before, std::vector<PackedEntry>& entries);

// The last entry's record a sealed block's seal gives (its bytes 4-11), for reading the block
// after it on its own.
std::int64_t SealedLastRecord(const char* seal);

}  // namespace veltra::journal
