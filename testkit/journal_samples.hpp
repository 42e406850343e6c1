// A journal header as a run on the board in /srv/bbs writes it, for tests that encode journals
// without a board on disk, and every entry a reader visits, in the order asked.
//
//   journal::JournalHeader header = testkit::SampleJournalHeader();
//   auto entries = testkit::EntriesOf(*reader, /*newest_first=*/true, problem);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_reader.hpp"

namespace veltra::testkit {

inline constexpr std::int64_t kSampleRecordLength = 1024;

// A file of 1025 records; no user key.
inline journal::JournalHeader SampleJournalHeader() {
  journal::JournalHeader header;
  header.sequence = 1;
  header.user_file = "/srv/bbs/ALLUSERS.DAT";
  header.board = "/srv/bbs";
  header.size = 1049600;
  header.record_length = kSampleRecordLength;
  header.device = 2049;
  header.inode = 1234567;
  header.time = "2026-12-23T17:05:09Z";
  header.levels = {"New User"};
  header.protocols = {"X"};
  header.replacement = "Z Zmodem";
  return header;
}

// Nothing (and `problem` says why) where the reader stops before the last entry.
inline std::optional<std::vector<journal::ByteChange>> EntriesOf(journal::JournalReader& reader,
                                                                 bool newest_first,
                                                                 std::string& problem) {
  std::vector<journal::ByteChange> entries;
  const bool read = reader.ForEach(
      newest_first,
      [&entries](const journal::ByteChange& change) {
        entries.push_back(change);
        return true;
      },
      problem);
  if (!read) return std::nullopt;
  return entries;
}

}  // namespace veltra::testkit
