// The journal against a small model of what it must hold, over random runs with fixed seeds:
// random records (near, far, backwards, the same twice), users and bytes; each run's journal
// ended in a random way — ran to its end, killed after any change, killed while it wrote an
// entry, cut, its count torn, a byte flipped — and read back. The model knows where each item
// lies (15 bytes an entry, a far item before an entry too far from the last, a 16-byte seal
// after every 272 items and after the last once the run ran to its end) and so which entries
// the reader must give and how it must say the journal ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_reader.hpp"
#include "journal/journal_writer.hpp"
#include "journal/packed_entries.hpp"
#include "testkit/journal_samples.hpp"
#include "testkit/memory_journal_file.hpp"

namespace veltra::journal {
namespace {

constexpr std::int64_t kLength = 412;

// Where the model puts each change's entry, from the start of the items.
struct Layout {
  std::vector<std::size_t> entry_at;
  std::size_t end = 0;  // where the next item goes
};

Layout LayoutOf(const std::vector<ByteChange>& changes) {
  Layout layout;
  std::size_t items = 0;
  std::int64_t last = 0;
  auto item = [&] {
    std::size_t at = layout.end;
    layout.end += kPackedItemBytes;
    if (++items == kItemsPerBlock) {
      layout.end += kSealBytes;
      items = 0;
    }
    return at;
  };
  for (const ByteChange& change : changes) {
    if (std::abs(change.record_number - last) > kLongestStep) item();
    layout.entry_at.push_back(item());
    last = change.record_number;
  }
  return layout;
}

class Model {
 public:
  explicit Model(unsigned seed) : random_(seed) {}

  std::vector<ByteChange> Changes() {
    std::vector<ByteChange> changes;
    const int count = Pick(0, 900);
    std::int64_t record = Pick(1, 100);
    for (int i = 0; i < count; ++i) {
      const int kind = Pick(0, 9);
      if (kind < 6) record += Pick(1, 3);
      if (kind == 6) record += Pick(1, 70000);
      if (kind == 7) record = std::max<std::int64_t>(1, record - Pick(1, 50000));
      auto user = (std::uint64_t{random_()} << 32) | random_();
      changes.push_back({record, record * kLength + 411, static_cast<std::uint8_t>(Pick(0, 255)),
                         static_cast<std::uint8_t>(Pick(0, 255)), user, std::nullopt});
    }
    return changes;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

JournalHeader Header(unsigned seed) {
  JournalHeader header;
  header.sequence = seed + 1;
  header.user_file = "/srv/bbs/ALLUSERS.DAT";
  header.record_length = kLength;
  for (std::size_t i = 0; i < header.user_key.size(); ++i) {
    header.user_key[i] = static_cast<std::uint8_t>(seed * 31 + i);
  }
  return header;
}

// The file after each change, as a run killed then leaves it, and after the end.
struct Written {
  std::vector<std::string> after;  // after[k]: k changes noted
  std::string complete;
};

Written Write(const JournalHeader& header, const std::vector<ByteChange>& changes) {
  Written written;
  std::string bytes;
  std::string problem;
  JournalWriter writer(std::make_unique<testkit::MemoryJournalFile>(bytes), "j", header, problem);
  written.after.push_back(bytes);
  for (const ByteChange& change : changes) {
    writer.Note(change);
    written.after.push_back(bytes);
  }
  writer.Complete();
  writer.Finish();
  written.complete = bytes;
  return written;
}

struct Expected {
  JournalEnding ending;
  std::size_t entries = 0;
};

void ExpectRead(const std::string& bytes, const std::vector<ByteChange>& changes,
                const Expected& expected) {
  std::string problem;
  auto reader = JournalReader::Open(MemorySource(bytes), problem);
  ASSERT_TRUE(reader) << problem;
  JournalCondition condition = reader->Assess();
  ASSERT_EQ(condition.ending, expected.ending) << condition.damage;
  if (expected.ending == JournalEnding::kDamaged) return;
  ASSERT_EQ(condition.entries, static_cast<std::int64_t>(expected.entries));
  const auto read = testkit::EntriesOf(*reader, false, problem);
  ASSERT_TRUE(read) << problem;
  ASSERT_TRUE(std::equal(read->begin(), read->end(), changes.begin(),
                         changes.begin() + static_cast<long>(expected.entries)));
}

TEST(PackedJournalModel, RandomRunsEndedAnyWayReadAsTheModelSays) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model(seed);
    const JournalHeader header = Header(seed);
    const std::vector<ByteChange> changes = model.Changes();
    const Written written = Write(header, changes);
    const EncodedHeader encoded = EncodeHeader(header);
    const std::size_t start = encoded.text.size();
    const std::size_t n = changes.size();
    const Layout stopped = LayoutOf(changes);
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const int way = model.Pick(0, 5);
      SCOPED_TRACE("way " + std::to_string(way));
      if (way == 0) {
        ExpectRead(written.complete, changes, {JournalEnding::kComplete, n});
      } else if (way == 1) {
        const auto k = static_cast<std::size_t>(model.Pick(0, static_cast<int>(n)));
        ExpectRead(written.after[k], changes, {JournalEnding::kStopped, k});
      } else if (way == 2 && n > 0) {
        // Killed while it stored entry k: a far item before it whole, some of its bytes.
        const auto k = static_cast<std::size_t>(model.Pick(0, static_cast<int>(n) - 1));
        std::string torn = written.after[k];
        const std::string& next = written.after[k + 1];
        const std::size_t at = start + stopped.entry_at[k];
        const auto from = static_cast<std::size_t>(
            std::mismatch(torn.begin(), torn.end(), next.begin()).first - torn.begin());
        const auto stored = static_cast<std::size_t>(model.Pick(1, kPackedItemBytes - 1));
        std::copy(next.begin() + static_cast<long>(from),
                  next.begin() + static_cast<long>(at + stored),
                  torn.begin() + static_cast<long>(from));
        ExpectRead(torn, changes, {JournalEnding::kStopped, k});
      } else if (way == 3 && written.complete.size() > start) {
        const auto cut = static_cast<std::size_t>(
            model.Pick(static_cast<int>(start), static_cast<int>(written.complete.size()) - 1));
        ExpectRead(written.complete.substr(0, cut), changes, {JournalEnding::kDamaged});
      } else if (way == 4) {
        std::string torn = written.complete;
        const auto kept = static_cast<std::size_t>(model.Pick(0, kCountLineBytes - 1));
        torn.replace(encoded.count_at + kept, kCountLineBytes - kept, encoded.text,
                     encoded.count_at + kept, kCountLineBytes - kept);
        // Only the line's end torn leaves the line as it was.
        const bool whole = torn == written.complete;
        ExpectRead(torn, changes, {whole ? JournalEnding::kComplete : JournalEnding::kStopped, n});
      } else if (way == 5 && written.complete.size() > start) {
        std::string flipped = written.complete;
        const auto at = static_cast<std::size_t>(
            model.Pick(static_cast<int>(start), static_cast<int>(flipped.size()) - 1));
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << model.Pick(0, 7)));
        ExpectRead(flipped, changes, {JournalEnding::kDamaged});
      }
    }
  }
}

}  // namespace
}  // namespace veltra::journal
