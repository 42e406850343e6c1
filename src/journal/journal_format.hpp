// The journal file: a text header that says which run it belongs to, then one fixed 32-byte
// entry per change. Each entry carries a checksum seeded by the header's, so an entry torn by
// a power cut, the zeros of space reserved but never filled, or bytes of another journal are
// told from a change. Version 1:
//
//   VELTRA JOURNAL 1
//   kind run                          ("undo" for the journal an undo writes)
//   user-file /srv/bbs/ALLUSERS.DAT   (each value: bytes up to 20h, from 7Fh, "%" and ","
//                                      as %HH)
//   size 1049600
//   record-length 1024
//   device 2049
//   inode 1234567
//   time 2026-12-23T17:05:09Z
//   levels 2:New%20User,Normal       (the count, then the items)
//   protocols 2:?,X
//   replacement Z%20Zmodem
//   undoes /home/op/.local/state/veltra/...   (undo journals only)
//   checksum 1a2b3c4d
//
// Entry, little-endian: "VJE" 01h, record number (8 bytes), byte offset in the file (8),
// old byte, new byte, two zero bytes, sequence number from 1 (4), checksum (4) of bytes 0-27.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::journal {

inline constexpr std::size_t kEntryBytes = 32;

struct JournalHeader {
  std::string kind = "run";
  std::string user_file;  // host path
  std::int64_t size = 0;
  std::int64_t record_length = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string time;
  std::vector<std::string> levels;
  std::vector<std::string> protocols;
  std::string replacement;
  std::string undoes;  // the journal an undo took back
};

struct ByteChange {
  std::int64_t record_number = 0;
  std::int64_t offset = 0;
  std::uint8_t old_byte = 0;
  std::uint8_t new_byte = 0;
  friend bool operator==(const ByteChange&, const ByteChange&) = default;
};

// The header's text, with its checksum line, and the seed its entries are checked with.
struct EncodedHeader {
  std::string text;
  std::uint32_t seed = 0;
};
EncodedHeader EncodeHeader(const JournalHeader& header);
// Entry number `sequence` (from 1).
using EncodedEntry = std::array<char, kEntryBytes>;
EncodedEntry EncodeEntry(const ByteChange& change, std::uint32_t sequence, std::uint32_t seed);

struct ReadJournal {
  JournalHeader header;
  std::vector<ByteChange> changes;
  // Bytes after the last sound entry that are not all zero: the torn last entry of a run that
  // ended mid-write, or damage.
  std::size_t torn_bytes = 0;
};
// nullopt with `problem` set when the text is not a journal this program can read.
std::optional<ReadJournal> ParseJournal(std::string_view bytes, std::string& problem);

// A list value as the header keeps it, and back.
std::string EscapeValue(std::string_view value);
std::string UnescapeValue(std::string_view value);

}  // namespace veltra::journal
