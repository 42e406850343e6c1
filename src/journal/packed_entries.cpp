/*
 * Turns changes into checked items and reads them back a block at a time. PackedEncoder and
 * ScanBlock run the same register through BlockCheckStart, the items and EncodeSeal, so a change
 * to what one side checks must be made on the other. Register and item count start anew with each
 * block, but the last record carries over, which is why ScanBlock needs `before`.
 */
#include "journal/packed_entries.hpp"

namespace veltra::journal {

namespace {

// `count` is at most 8. The cast to unsigned char keeps a byte such as 0xFE from spreading its
// sign over the bytes above it.
std::uint64_t LittleEndian(const char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

void PutLittleEndian(unsigned char* into, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) into[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The seal of a block that held `items` items, the last entry's record `last`, continuing the
// register `check`.
void EncodeSeal(unsigned char (&seal)[kSealBytes], std::size_t items, std::int64_t last,
                std::uint32_t& check, Crc32cFunction crc) {
  PutLittleEndian(seal, kSealStep, 2);
  PutLittleEndian(seal + 2, items, 2);
  PutLittleEndian(seal + 4, static_cast<std::uint64_t>(last), 8);
  check = crc(check, seal, 12);
  PutLittleEndian(seal + 12, check, 4);
}

}  // namespace

std::uint32_t BlockCheckStart(Crc32cFunction crc, std::uint32_t seed, std::uint64_t block) {
  unsigned char bytes[12];
  PutLittleEndian(bytes, seed, 4);
  PutLittleEndian(bytes + 4, block, 8);
  return crc(~0u, bytes, sizeof bytes);
}

PackedEncoder::PackedEncoder(std::uint32_t seed)
    : crc_(FastestCrc32c()), seed_(seed), check_(BlockCheckStart(crc_, seed, 0)) {}

// From record 10 to 40000 the distance is 39990, over 32766: this item holds 40000 and the entry
// after it has distance 0, step 1. It fills a place in the block but is not counted in entries_.
// When it is the block's 272nd item, EndItem seals at once and the entry opens the next block.
char* PackedEncoder::StoreFar(char* at, std::int64_t record) {
  unsigned char item[12]{};
  PutLittleEndian(item, kFarStep, 2);
  PutLittleEndian(item + 2, static_cast<std::uint64_t>(record), 8);
  std::memcpy(at, item, sizeof item);
  last_record_ = record;
  return EndItem(at);
}

// Needs last_record_ set before EndItem is called, as the seal stores it. It is not reset here:
// the next block's first step counts from it.
char* PackedEncoder::Seal(char* at) {
  unsigned char seal[kSealBytes];
  EncodeSeal(seal, in_block_, last_record_, check_, crc_);
  std::memcpy(at, seal, kSealBytes);
  in_block_ = 0;
  check_ = BlockCheckStart(crc_, seed_, ++block_);
  return at + kSealBytes;
}

// A last item that filled its block was sealed by EndItem already, so nothing is added then, nor
// when there were no changes.
char* PackedEncoder::SealLast(char* at) {
  return in_block_ == 0 ? at : Seal(at);
}

std::int64_t SealedLastRecord(const char* seal) {
  return static_cast<std::int64_t>(LittleEndian(seal + 4, 8));
}

ScannedBlock ScanBlock(std::span<const char> bytes, std::uint32_t seed, std::uint64_t number,
                       std::int64_t before, std::vector<PackedEntry>& entries) {
  const Crc32cFunction crc = FastestCrc32c();
  std::uint32_t check = BlockCheckStart(crc, seed, number);
  ScannedBlock block;
  block.last_record = before;
  entries.clear();
  for (std::size_t at = 0; at + kPackedItemBytes <= bytes.size() && block.items < kItemsPerBlock;
       at += kPackedItemBytes) {
    const char* item = bytes.data() + at;
    const auto step = static_cast<std::uint16_t>(LittleEndian(item, 2));
    if (step == 0 || step == kSealStep) break;
    // Kept apart from `check` until the item proves sound, because the seal is worked out from the
    // register after the last sound item.
    const std::uint32_t next = crc(check, item, 12);
    if ((next & 0xFFFFFF) != LittleEndian(item + 12, 3)) break;
    check = next;
    ++block.items;
    block.sound_bytes = at + kPackedItemBytes;
    if (step == kFarStep) {
      block.last_record = static_cast<std::int64_t>(LittleEndian(item + 2, 8));
      continue;
    }
    // Wrapping, not overflowing, for any bytes: the reader refuses a record out of bounds.
    block.last_record = static_cast<std::int64_t>(static_cast<std::uint64_t>(block.last_record) +
                                                  static_cast<std::uint64_t>(DistanceOf(step)));
    // Step 4 is zigzag 3, a distance of -2: after record 10 this entry is for record 8.
    entries.push_back({block.last_record, static_cast<std::uint8_t>(item[2]),
                       static_cast<std::uint8_t>(item[3]), LittleEndian(item + 4, 8)});
  }
  block.entries = static_cast<std::int64_t>(entries.size());
  // The seal, where the items stop: the block's end once it is full, earlier in the last.
  const std::size_t seal_at = block.items * kPackedItemBytes;
  if (block.items == 0 || seal_at + kSealBytes > bytes.size()) return block;
  unsigned char expected[kSealBytes];
  // The seal is built again from what was read and compared whole, so item count, last record and
  // register must all agree. With 3 items it lies at byte 45 and sound_bytes becomes 61.
  EncodeSeal(expected, block.items, block.last_record, check, crc);
  if (std::memcmp(expected, bytes.data() + seal_at, kSealBytes) != 0) return block;
  block.end =
      block.items == kItemsPerBlock ? ScannedBlock::End::kSealed : ScannedBlock::End::kEnded;
  block.sound_bytes = seal_at + kSealBytes;
  return block;
}

}  // namespace veltra::journal
