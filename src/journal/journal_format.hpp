// The journal file: a text header that says which run it belongs to, then its items.
// Version 3, written by this program:
//
//   VELTRA JOURNAL 3
//   kind run                          ("undo" for the journal an undo writes)
//   sequence 7                        (its place in the journal folder's stack, from 1)
//   user-file /srv/bbs/ALLUSERS.DAT   (each value: bytes up to 20h, from 7Fh, "%" and ","
//                                      as %HH)
//   board /srv/bbs                    (the folder the run was started in)
//   size 1049600
//   record-length 1024
//   device 2049
//   inode 1234567
//   time 2026-12-23T17:05:09Z
//   levels 2:New%20User,Normal       (the count, then the items)
//   protocols 2:?,X
//   replacement Z%20Zmodem
//   undoes /home/op/.local/state/veltra/...   (undo journals only, with undoes-sequence)
//   undoes-sequence 6
//   user-key 000102030405060708090a0b0c0d0e0f   (the key entries name their users with)
//   checksum 1a2b3c4d                 (FNV-1a of the lines above: the seed of every check)
//   count ---------------- --------   (the run's entries and their check, once it ran to its
//                                      end; see packed_entries.hpp for the items)
//
// The count line is outside the bytes the checksum covers: it is written once, in one
// positioned write, when the run or undo has run to its end and every item is on the disk. A
// count that reads whole says the journal is complete, so a journal cut short of it is damage;
// one not written, or torn, leaves the journal "stopped", its entries checked one by one.
//
// Version 2 (still read): the header without user-key and count, then 32-byte items, little-
// endian, each ending in its checksum (4 bytes, FNV-1a of bytes 0-27 seeded by the header's):
//   entry: "E" 02h, old byte, new byte, sequence number from 1 (4), record number (8), byte
//          offset in the file (8), FNV-1a of the user's name (4).
//   seal:  "S" 02h, 0 0, block number from 0 (4), the block's first sequence number (4), its
//          entries (4), 12 zero bytes; its checksum is seeded by the block's entry checksums.
//          Every 127 entries are followed by a seal (a block is 4 KiB), and the last block too
//          once the run has ended.
//   end:   "D" 02h, 0 0, 0 (4), entries in the journal (8), 12 zero bytes: the run or undo ran
//          to its end. Nothing follows it.
// A run cut off leaves its last block unsealed: entries that check are taken, and what follows
// them inside that block is a torn end; anything unsound before it is damage.
//
// Version 1 (still read): the header without sequence, board and undoes-sequence, then one
// 32-byte entry per change: "VJE" 01h, record number (8), offset (8), old byte, new byte, two
// zero bytes, sequence number (4), checksum (4).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/user_check.hpp"

namespace veltra::journal {

// The items of versions 1 and 2.
inline constexpr std::size_t kEntryBytes = 32;
inline constexpr std::uint32_t kEntriesPerBlock = 127;
inline constexpr int kCurrentVersion = 3;
// No header is longer than this: the user file's path and the lists are short.
inline constexpr std::size_t kLongestHeader = 64 * 1024;

struct JournalHeader {
  int version = kCurrentVersion;
  std::string kind = "run";
  std::uint64_t sequence = 0;  // 0 in version 1
  std::string user_file;       // host path
  std::string board;           // host folder; empty in version 1
  std::int64_t size = 0;
  std::int64_t record_length = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string time;
  std::vector<std::string> levels;
  std::vector<std::string> protocols;
  std::string replacement;
  std::string undoes;                 // the journal an undo took back
  std::uint64_t undoes_sequence = 0;  // and its sequence (0 in version 1)
  UserKey user_key{};                 // version 3
};

struct ByteChange {
  std::int64_t record_number = 0;
  std::int64_t offset = 0;
  std::uint8_t old_byte = 0;
  std::uint8_t new_byte = 0;
  // The check of the user's name (UserCheck): none in version 1.
  std::optional<std::uint64_t> user;
  // Read back from a journal of version 3: its key, which `user` was made with. Not part of
  // what the change is: equal changes of two journals carry two keys.
  std::optional<UserKey> user_key;
  friend bool operator==(const ByteChange& a, const ByteChange& b) {
    return a.record_number == b.record_number && a.offset == b.offset && a.old_byte == b.old_byte &&
           a.new_byte == b.new_byte && a.user == b.user;
  }
};

// The check by which an entry of a journal of this header's version names its user:
// SipHash-2-4 of the decoded name under the journal's key (version 3), FNV-1a of 32 bits
// (version 2); none in version 1.
std::optional<std::uint64_t> UserCheck(const JournalHeader& header, std::string_view user_name);
// Whether a record of the user `user_name` is the one the entry names: any record is, for an
// entry that names no user.
bool NamesUser(const ByteChange& change, std::string_view user_name);

// FNV-1a, 32 bits, continued from `seed`.
std::uint32_t Checksum(std::string_view bytes, std::uint32_t seed = 2166136261u);

// The header's text, with its checksum line (and in version 3 the count line, not written),
// and the seed its items are checked with.
struct EncodedHeader {
  std::string text;
  std::uint32_t seed = 0;
  std::size_t count_at = 0;  // version 3: where in the text the count line starts
};
// Version 3's count line with the count written: what goes at count_at once the run ran to
// its end. kCountLineBytes long, as the line it replaces.
inline constexpr std::size_t kCountLineBytes = 32;
std::string CountLine(std::int64_t entries, std::uint32_t seed);
EncodedHeader EncodeHeader(const JournalHeader& header);

using EncodedItem = std::array<char, kEntryBytes>;
// Entry number `sequence` (from 1) of a journal of version 1 or 2, as the program wrote them
// before (tests and benchmarks make such journals).
void EncodeEntry(EncodedItem& item, const ByteChange& change, std::uint32_t sequence,
                 std::uint32_t seed, int version = 2);
// The checksum stored in an encoded item (its last four bytes).
std::uint32_t ItemChecksum(const EncodedItem& item);
// The block hash continued by one entry's checksum.
std::uint32_t FoldIntoBlock(std::uint32_t block_hash, std::uint32_t entry_checksum);
// A block's seal; `block_hash` starts at the header's seed and folds in each entry's checksum.
EncodedItem EncodeSeal(std::uint32_t block, std::uint32_t first_sequence, std::uint32_t entries,
                       std::uint32_t block_hash);
EncodedItem EncodeEnd(std::uint64_t entries, std::uint32_t seed);

// A header read back: the header, where the items start and the seed they are checked with.
struct DecodedHeader {
  JournalHeader header;
  std::size_t items_start = 0;
  std::uint32_t seed = 0;
  // Version 3: the count its count line gives, when that reads whole and checks.
  std::optional<std::int64_t> count;
};
// Decodes the header at the start of `bytes` (at most kLongestHeader of the file); nullopt
// with `problem` set when it is not a sound header this program can read.
std::optional<DecodedHeader> DecodeHeader(std::string_view bytes, std::string& problem);

// A list value as the header keeps it, and back.
std::string EscapeValue(std::string_view value);
std::string UnescapeValue(std::string_view value);

}  // namespace veltra::journal
