/*
 * Turns a journal's bytes back into byte changes, in two passes over one source. Open decodes the
 * header, which supplies the start of the items, the checksum seed and any recorded count. Check
 * streams the items, keeps its findings in check_ and turns a thrown reading::Refused into false
 * with a problem text. ForEach runs Check first if none has passed, then visits only the entries
 * it counted. Journals below version 3 are walked here item by item; later ones go to the packed
 * methods.
 */
#include "journal/journal_reader.hpp"

#include <algorithm>
#include <cstring>

#include "boardfiles/user_file.hpp"
#include "journal/journal_reader_parts.hpp"

namespace veltra::journal {

namespace {

// No user file is this long: a record beyond it is no record a run could have changed.
constexpr std::int64_t kPlausibleFileEnd = std::int64_t{1} << 40;
constexpr std::int64_t kLongestRecord = 32767;
// The reader's one buffer: a whole number of items.
constexpr std::size_t kBufferBytes = 2048 * kEntryBytes;
// Signed, so that products with entry counts and sums with file offsets stay in std::int64_t.
constexpr auto kItemBytes = static_cast<std::int64_t>(kEntryBytes);

using reading::Refused;
using reading::RefuseImplausible;

// Reads little-endian, from the highest byte down: 2C 01 00 00 gives 0x012C, which is 300. The
// cast to unsigned char keeps a byte of 0x80 or more from sign-extending over the bits already
// gathered.
std::uint64_t Get(const EncodedItem& item, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(item[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The seed differs by kind of item: entries and the end item are checked with the journal's seed,
// a block's seal with the hash folded from that block's entry checksums.
bool ChecksumHolds(const EncodedItem& item, std::uint32_t seed) {
  return ItemChecksum(item) == Checksum(std::string_view(item.data(), 28), seed);
}

// Tells only the kind of item; callers pair it with ChecksumHolds before they rely on the
// contents.
bool IsEntry(const EncodedItem& item, int version) {
  if (version < 2) return std::memcmp(item.data(), "VJE\1", 4) == 0;
  return item[0] == 'E' && item[1] == 2;
}

// Only 32 bits are stored, so callers cut their own 64-bit count down to 32 bits before comparing.
std::uint32_t SequenceOf(const EncodedItem& item, int version) {
  return static_cast<std::uint32_t>(Get(item, version < 2 ? 24 : 4, 4));
}

// The two layouts keep the same fields at different offsets, and the first has no user, which
// keeps its default. Numbers are taken as they stand, so a record number can come out negative
// until RefuseImplausible has seen it.
ByteChange DecodeEntry(const EncodedItem& item, int version) {
  ByteChange change;
  if (version < 2) {
    change.record_number = static_cast<std::int64_t>(Get(item, 4, 8));
    change.offset = static_cast<std::int64_t>(Get(item, 12, 8));
    change.old_byte = static_cast<std::uint8_t>(item[20]);
    change.new_byte = static_cast<std::uint8_t>(item[21]);
  } else {
    change.old_byte = static_cast<std::uint8_t>(item[2]);
    change.new_byte = static_cast<std::uint8_t>(item[3]);
    change.record_number = static_cast<std::int64_t>(Get(item, 8, 8));
    change.offset = static_cast<std::int64_t>(Get(item, 16, 8));
    change.user = static_cast<std::uint32_t>(Get(item, 24, 4));
  }
  return change;
}

// Reads a source from an offset on, an item at a time, through the one buffer.
class ForwardCursor {
 public:
  ForwardCursor(platform::JournalSource& source, std::int64_t start)
      : source_(source), buffer_at_(start) {}

  // The next item's bytes (fewer than an item only at the end of the file); 0 at the end.
  std::size_t Next(EncodedItem& item) {
    // The buffer holds a whole number of items, so as long as reads fill it no item is split
    // between two fills.
    if (begin_ == end_) Fill();
    std::size_t n = std::min(kEntryBytes, end_ - begin_);
    // Clears the previous item, so that a short last one is padded with zeros and not with old
    // bytes.
    item.fill(0);
    std::memcpy(item.data(), buffer_.data() + begin_, n);
    // At the end of the file nothing is copied and this becomes the offset where the data stops.
    position_ = buffer_at_ + static_cast<std::int64_t>(begin_);
    begin_ += n;
    return n;
  }
  // The offset of the item last returned.
  std::int64_t position() const { return position_; }

 private:
  void Fill() {
    // Moves on by what the last read delivered, not by the buffer's size. On the first call end_
    // is 0, so reading begins at the start offset.
    buffer_at_ += static_cast<std::int64_t>(end_);
    begin_ = end_ = 0;
    if (int error = source_.ReadAt(buffer_at_, buffer_, end_)) {
      throw Refused{"a journal that cannot be read: " + platform::HostErrorText(error)};
    }
  }

  platform::JournalSource& source_;
  std::vector<char> buffer_ = std::vector<char>(kBufferBytes);
  std::int64_t buffer_at_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::int64_t position_ = 0;
};

// The items as Check reads them in order: entries counted into blocks, each block's seal.
class ItemWalk {
 public:
  ItemWalk(const JournalHeader& header, std::uint32_t seed)
      : header_(header), seed_(seed), block_hash_(seed) {}

  // Takes the next item: false when it is not the sound item that must come next.
  bool Take(const EncodedItem& item) {
    // The first version has neither seals nor an end item, so its walk never reports ended().
    if (header_.version < 2) return TakeEntry(item);
    if (short_sealed_) return item[0] == 'D' && TakeEnd(item);
    if (item[0] == 'E') return in_block_ < kEntriesPerBlock && TakeEntry(item);
    if (item[0] == 'S') return TakeSeal(item);
    // An end item is taken only between blocks: right after a seal, or at once in a journal
    // without entries.
    if (item[0] == 'D') return in_block_ == 0 && TakeEnd(item);
    return false;
  }

  bool ended() const { return ended_; }
  // sequence_ is the number the next entry must carry: after three entries it is 4, and the count
  // is 3.
  std::int64_t entries() const { return sequence_ - 1; }

 private:
  bool TakeEntry(const EncodedItem& item) {
    if (!IsEntry(item, header_.version) || !ChecksumHolds(item, seed_) ||
        SequenceOf(item, header_.version) != static_cast<std::uint32_t>(sequence_)) {
      return false;
    }
    // Throws where the tests above return false. An entry whose checksum holds was written whole,
    // so an implausible one refuses the journal and must not pass for a torn end.
    RefuseImplausible(DecodeEntry(item, header_.version), header_.record_length, sequence_);
    block_hash_ = FoldIntoBlock(block_hash_, ItemChecksum(item));
    ++sequence_;
    ++in_block_;
    return true;
  }

  // A seal repeats the block's number (from 0), the sequence of its first entry and its entry
  // count. After five entries in the first block sequence_ is 6 and in_block_ is 5, so the seal
  // must hold 0, 1 and 5. Its checksum is seeded with block_hash_, which ties it to every entry
  // checksum in the block and their order.
  bool TakeSeal(const EncodedItem& item) {
    if (item[1] != 2 || in_block_ == 0 || !ChecksumHolds(item, block_hash_) ||
        Get(item, 4, 4) != block_ ||
        Get(item, 8, 4) != static_cast<std::uint64_t>(sequence_ - in_block_) ||
        Get(item, 12, 4) != in_block_) {
      return false;
    }
    short_sealed_ = in_block_ < kEntriesPerBlock;
    ++block_;
    in_block_ = 0;
    // Each block's hash starts again from the seed; carrying it over would make the next seal
    // fail.
    block_hash_ = seed_;
    return true;
  }

  // The recorded count must equal the entries walked, so an end item cannot close a journal that
  // lost some.
  bool TakeEnd(const EncodedItem& item) {
    if (item[1] != 2 || !ChecksumHolds(item, seed_) ||
        Get(item, 8, 8) != static_cast<std::uint64_t>(entries())) {
      return false;
    }
    ended_ = true;
    return true;
  }

  const JournalHeader& header_;
  std::uint32_t seed_;
  std::int64_t sequence_ = 1;  // of the next entry
  std::uint32_t block_ = 0;
  std::uint32_t in_block_ = 0;
  std::uint32_t block_hash_;
  bool short_sealed_ = false;  // a block of fewer entries is the last: the end item follows
  bool ended_ = false;
};

// What follows the last sound item: zeros (space reserved and never filled) are taken, and so
// is the one item a run was writing when it was cut off (the torn end of its last block). A
// non-zero byte after that item, or a sound entry anywhere after it, is damage: a cut leaves
// nothing behind the item it cut. Returns the torn bytes.
class TailCheck {
 public:
  TailCheck(const JournalHeader& header, std::uint32_t seed) : header_(header), seed_(seed) {}

  // Expects `item` to be the one the cursor has just returned, since its position is where the
  // tail starts. Bytes from torn_end on must be zero. The result runs up to the last non-zero
  // byte: a tail at 4096 whose last such byte is at 4105 gives 10, and a tail of zeros gives 0.
  std::size_t TornBytes(ForwardCursor& cursor, EncodedItem item, std::size_t n,
                        std::int64_t torn_end) const {
    std::int64_t first = cursor.position();
    std::int64_t last_written = -1;
    for (; n > 0; n = cursor.Next(item)) {
      bool sound = n == kEntryBytes && IsEntry(item, header_.version) && ChecksumHolds(item, seed_);
      if (sound && cursor.position() > first) Damaged(first);
      for (std::size_t i = 0; i < n; ++i) {
        if (item[i] == 0) continue;
        std::int64_t at = cursor.position() + static_cast<std::int64_t>(i);
        if (at >= torn_end) Damaged(first);
        last_written = at;
      }
    }
    return last_written < 0 ? 0 : static_cast<std::size_t>(last_written + 1 - first);
  }

 private:
  [[noreturn]] static void Damaged(std::int64_t at) { reading::DamagedAt(at); }

  const JournalHeader& header_;
  std::uint32_t seed_;
};

}  // namespace

// Only decoded.header is moved from, so the other fields of `decoded` can still be read after it.
JournalReader::JournalReader(std::unique_ptr<platform::JournalSource> source, DecodedHeader decoded)
    : source_(std::move(source)),
      header_(std::move(decoded.header)),
      items_start_(static_cast<std::int64_t>(decoded.items_start)),
      seed_(decoded.seed),
      count_(decoded.count) {}

std::optional<JournalReader> JournalReader::Open(std::unique_ptr<platform::JournalSource> source,
                                                 std::string& problem) {
  std::string start(kLongestHeader, '\0');
  std::size_t got = 0;
  if (int error = source->ReadAt(0, start, got)) {
    problem = "a journal that cannot be read: " + platform::HostErrorText(error);
    return std::nullopt;
  }
  // A short file fills only part of the string; the padding must go before the header is decoded.
  start.resize(got);
  std::optional<DecodedHeader> decoded = DecodeHeader(start, problem);
  if (!decoded) return std::nullopt;
  std::int64_t length = decoded->header.record_length;
  // The record length later divides kPlausibleFileEnd and fixes each protocol byte's offset, so
  // its range is settled before any entry is judged.
  if (length < kShortestUserRecord || length > kLongestRecord) {
    problem = "a journal whose header gives records of " + std::to_string(length) + " bytes";
    return std::nullopt;
  }
  return JournalReader(std::move(source), std::move(*decoded));
}

bool JournalReader::Check(std::string& problem) {
  try {
    // Starts from empty findings, so a repeated call does not mix in those of an earlier one.
    check_ = {};
    if (header_.version >= 3) {
      CheckPacked();
    } else {
      CheckItems();
    }
  } catch (const Refused& refused) {
    problem = refused.problem;
    return false;
  }
  checked_ = true;
  return true;
}

void JournalReader::CheckItems() {
  ForwardCursor cursor(*source_, items_start_);
  ItemWalk walk(header_, seed_);
  TailCheck tail(header_, seed_);
  EncodedItem item{};
  for (std::size_t n; (n = cursor.Next(item)) > 0;) {
    // A short item is never offered to the walk; it goes to the tail check with the others that
    // were not taken.
    bool taken = n == kEntryBytes && walk.Take(item);
    if (walk.ended()) {
      // Nothing but zeros may follow the end: space reserved that a trim did not give back.
      EncodedItem rest{};
      std::size_t left = cursor.Next(rest);
      // With torn_end at the tail's own start there is no room for a torn item: any non-zero byte
      // throws, so the result can only be 0 and is dropped.
      tail.TornBytes(cursor, rest, left, cursor.position());
      break;
    }
    if (!taken) {
      // Leaves room for exactly one item, the one being written when the run was cut off.
      check_.torn_bytes = tail.TornBytes(cursor, item, n, cursor.position() + kItemBytes);
      break;
    }
  }
  check_.entries = walk.entries();
  check_.complete = walk.ended();
}

// Looks for the end item only in the file's last item. A version 2 journal with reserved zeros
// after its end gives nullopt here, though Check finds it complete.
std::optional<std::int64_t> JournalReader::EndCount() {
  if (header_.version >= 3) return count_;
  std::int64_t size = source_->Size();
  if (header_.version < 2 || size < items_start_ + kItemBytes) return std::nullopt;
  EncodedItem item{};
  std::size_t got = 0;
  if (source_->ReadAt(size - kItemBytes, item, got) != 0 || got != kEntryBytes) {
    return std::nullopt;
  }
  if (item[0] != 'D' || item[1] != 2 || !ChecksumHolds(item, seed_)) return std::nullopt;
  auto entries = static_cast<std::int64_t>(Get(item, 8, 8));
  // The length the entries, their seals and the end take: any other is no end of this journal.
  std::int64_t blocks = entries / kEntriesPerBlock + (entries % kEntriesPerBlock != 0);
  // The bound on `entries` comes first so that the multiplication cannot overflow on a wild count.
  // When five entries fit in one block, they need 5 + 1 seal + 1 end = 7 items after the header.
  if (entries < 0 || entries > size / kItemBytes ||
      items_start_ + (entries + blocks + 1) * kItemBytes != size) {
    return std::nullopt;
  }
  return entries;
}

JournalCondition JournalReader::Assess() {
  JournalCondition condition;
  // A failed check leaves the defaults in place, which already say damaged with 0 entries; only
  // the reason is filled in.
  if (!Check(condition.damage)) return condition;
  condition.ending = check_.complete ? JournalEnding::kComplete : JournalEnding::kStopped;
  condition.entries = check_.entries;
  condition.torn_bytes = check_.torn_bytes;
  return condition;
}

// Takes an index from 0 and skips one seal for each full block before it: the first entry of the
// second block sits at slot kEntriesPerBlock + 1.
std::int64_t JournalReader::EntryPosition(std::int64_t index) const {
  std::int64_t seals = header_.version < 2 ? 0 : index / kEntriesPerBlock;
  return items_start_ + (index + seals) * kItemBytes;
}

bool JournalReader::ForEach(bool newest_first, const Visit& visit, std::string& problem) {
  if (!checked_ && !Check(problem)) return false;
  return header_.version >= 3 ? ForEachPacked(newest_first, visit, problem)
                              : ForEachItem(newest_first, visit, problem);
}

// Reads the file again rather than keeping entries from Check, so memory stays at one buffer. Each
// entry's kind, checksum and sequence are tested again, because the file may have changed since.
bool JournalReader::ForEachItem(bool newest_first, const Visit& visit, std::string& problem) {
  std::vector<char> buffer(kBufferBytes);
  std::int64_t buffer_at = 0;
  std::size_t buffered = 0;
  const std::int64_t count = check_.entries;
  for (std::int64_t k = 0; k < count; ++k) {
    std::int64_t index = newest_first ? count - 1 - k : k;
    std::int64_t at = EntryPosition(index);
    if (at < buffer_at || at + kItemBytes > buffer_at + static_cast<std::int64_t>(buffered)) {
      constexpr auto kSpan = static_cast<std::int64_t>(kBufferBytes);
      // Newest first, the window ends with the wanted item, so the older ones visited next are
      // already buffered. With 2048 items to a buffer, slot 5000 loads from slot 2953; slot 100
      // loads from slot 0, as the window may not reach into the header.
      buffer_at = newest_first ? std::max(items_start_, at + kItemBytes - kSpan) : at;
      if (int error = source_->ReadAt(buffer_at, buffer, buffered)) {
        problem = "a journal that cannot be read: " + platform::HostErrorText(error);
        return false;
      }
    }
    EncodedItem item{};
    std::size_t from = static_cast<std::size_t>(at - buffer_at);
    // A read that stops short of the item is marked by an empty buffer, which skips the copy and
    // fails the test below.
    if (from + kEntryBytes > buffered) buffered = 0;
    if (buffered > 0) std::memcpy(item.data(), buffer.data() + from, kEntryBytes);
    if (buffered == 0 || !IsEntry(item, header_.version) || !ChecksumHolds(item, seed_) ||
        SequenceOf(item, header_.version) != static_cast<std::uint32_t>(index + 1)) {
      problem = "a journal that changed while it was read";
      return false;
    }
    // A visitor that stops early is a success; false is kept for a journal that no longer reads
    // the same.
    if (!visit(DecodeEntry(item, header_.version))) return true;
  }
  return true;
}

std::optional<JournalReader> OpenJournal(platform::JournalHost& host, const std::string& path,
                                         std::string& problem) {
  platform::OpenedJournal opened = host.OpenJournalFile(path);
  if (opened.not_regular) {
    problem = "not a regular file";
    return std::nullopt;
  }
  if (!opened.file) {
    problem = "a file that cannot be opened: " + platform::HostErrorText(opened.error);
    return std::nullopt;
  }
  return JournalReader::Open(std::move(opened.file), problem);
}

// Reads the header alone, so a journal with damaged items still names its folder. The reason for a
// failure is dropped.
std::optional<std::string> BoardOf(platform::JournalHost& host, const std::string& path) {
  std::string problem;
  std::optional<JournalReader> reader = OpenJournal(host, path, problem);
  if (!reader || reader->header().board.empty() || !platform::IsFolder(reader->header().board)) {
    return std::nullopt;
  }
  return reader->header().board;
}

namespace {

// Keeps a view and no copy: the bytes must outlive the source and any reader that owns it.
class BytesSource : public platform::JournalSource {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  int ReadAt(std::int64_t offset, std::span<char> into, std::size_t& got) override {
    got = 0;
    // An offset at or past the end is no error but a read of 0 bytes, which is how the readers
    // recognise the end. It also keeps the subtraction below from wrapping.
    if (offset < 0 || offset >= Size()) return 0;
    got = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), bytes_.data() + offset, got);
    return 0;
  }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string_view bytes_;
};

}  // namespace

std::unique_ptr<platform::JournalSource> MemorySource(std::string_view bytes) {
  return std::make_unique<BytesSource>(bytes);
}

// Goes through the bytes twice: Check settles that the whole journal is sound, then ForEach
// gathers the changes oldest first. Unlike the reader itself, it holds all changes in memory.
std::optional<ReadJournal> ParseJournal(std::string_view bytes, std::string& problem) {
  std::optional<JournalReader> reader = JournalReader::Open(MemorySource(bytes), problem);
  if (!reader || !reader->Check(problem)) return std::nullopt;
  ReadJournal read;
  read.header = reader->header();
  read.torn_bytes = reader->check().torn_bytes;
  read.complete = reader->check().complete;
  bool sound = reader->ForEach(
      false,
      [&read](const ByteChange& change) {
        read.changes.push_back(change);
        return true;
      },
      problem);
  if (!sound) return std::nullopt;
  return read;
}

void reading::RefuseImplausible(const ByteChange& change, std::int64_t record_length,
                                std::int64_t sequence) {
  std::string entry = "entry " + std::to_string(sequence);
  if (change.record_number < 1) {
    throw Refused{"a journal whose " + entry + " names record 0 (the header) or below"};
  }
  // Dividing the limit avoids the overflow that multiplying a huge record number could cause. With
  // records of 1024 bytes the highest number allowed is 2^40 / 1024 = 1073741824.
  if (change.record_number > kPlausibleFileEnd / record_length) {
    throw Refused{"a journal whose " + entry + " names record " +
                  std::to_string(change.record_number) + ", beyond the end of any user file"};
  }
  if (change.offset != ProtocolByteOffset(change.record_number, record_length)) {
    throw Refused{"a journal whose " + entry +
                  " names a byte other than the protocol byte of record " +
                  std::to_string(change.record_number)};
  }
}

// Callers pass the offset where the unsound tail begins, so the message names that place and not
// the exact byte that gave the damage away.
void reading::DamagedAt(std::int64_t at) {
  throw Refused{"a journal damaged at byte " + std::to_string(at) + ", before its end"};
}

}  // namespace veltra::journal
