// Journals as earlier versions of the program wrote them, for the tests that prove they still
// read and undo: version 1 (32-byte entries, no users, no blocks) and version 2 (32-byte
// entries naming users by FNV-1a, sealed every 127, an end item once the run ran to its end).
//
//   std::string old = testkit::SecondVersionJournal(header, changes, /*complete=*/true);
#pragma once

#include <string>
#include <vector>

#include "journal/journal_format.hpp"

namespace veltra::testkit {

// The changes' users are left out.
inline std::string FirstVersionJournal(journal::JournalHeader header,
                                       const std::vector<journal::ByteChange>& changes) {
  header.version = 1;
  journal::EncodedHeader encoded = journal::EncodeHeader(header);
  std::string bytes = encoded.text;
  std::uint32_t sequence = 1;
  for (journal::ByteChange change : changes) {
    change.user.reset();
    journal::EncodedItem item{};
    journal::EncodeEntry(item, change, sequence++, encoded.seed, 1);
    bytes.append(item.data(), item.size());
  }
  return bytes;
}

// The changes' users as they are given (FNV-1a of the name, in that version); ended when the
// run ran to its end, else as a killed run left it.
inline std::string SecondVersionJournal(journal::JournalHeader header,
                                        const std::vector<journal::ByteChange>& changes,
                                        bool complete) {
  header.version = 2;
  journal::EncodedHeader encoded = journal::EncodeHeader(header);
  std::string bytes = encoded.text;
  std::uint32_t block = 0;
  std::uint32_t in_block = 0;
  std::uint32_t block_hash = encoded.seed;
  std::uint32_t sequence = 0;
  auto seal = [&] {
    journal::EncodedItem item =
        journal::EncodeSeal(block++, sequence - in_block + 1, in_block, block_hash);
    bytes.append(item.data(), item.size());
    in_block = 0;
    block_hash = encoded.seed;
  };
  for (const journal::ByteChange& change : changes) {
    journal::EncodedItem item{};
    journal::EncodeEntry(item, change, ++sequence, encoded.seed, 2);
    bytes.append(item.data(), item.size());
    block_hash = journal::FoldIntoBlock(block_hash, journal::ItemChecksum(item));
    if (++in_block == journal::kEntriesPerBlock) seal();
  }
  if (complete) {
    if (in_block > 0) seal();
    journal::EncodedItem end = journal::EncodeEnd(sequence, encoded.seed);
    bytes.append(end.data(), end.size());
  }
  return bytes;
}

}  // namespace veltra::testkit
