// The journal as this program writes it: read back as written, its user checks keyed, no more
// than 16 bytes a change; a cut anywhere in a journal that ran to its end is damage, while a
// stopped run's journal cut anywhere reads as stopped with the entries before the cut; a torn
// write of the count reads as stopped; and what the reader refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "journal/journal_reader.hpp"
#include "journal/journal_writer.hpp"
#include "journal/packed_entries.hpp"
#include "runtime/fnv_hash.hpp"
#include "testkit/journal_samples.hpp"
#include "testkit/memory_journal_file.hpp"

namespace veltra::journal {

inline void PrintTo(const ByteChange& change, std::ostream* out) {
  *out << "{record " << change.record_number << ", " << int{change.old_byte} << " to "
       << int{change.new_byte} << ", user " << change.user.value_or(0) << "}";
}

namespace {

constexpr std::int64_t kLength = testkit::kSampleRecordLength;

JournalHeader KeyedHeader() {
  JournalHeader header = testkit::SampleJournalHeader();
  header.sequence = 4;
  for (std::size_t i = 0; i < header.user_key.size(); ++i) {
    header.user_key[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  return header;
}

ByteChange Change(std::int64_t record, std::uint64_t user = 0) {
  // Wrapping for the records beyond any file that the reader must refuse.
  const auto wide = static_cast<std::uint64_t>(record);
  const auto offset = static_cast<std::int64_t>(wide * kLength + 411);
  return {record, offset, 2, 9, user ? user : 0x9E3779B97F4A7C15ull * wide, std::nullopt};
}

// Changes in the order a pass makes them, with gaps of every size an entry's step can take and
// some it cannot, then as an undo makes them (newest first), and one record twice.
std::vector<ByteChange> Changes(int count) {
  std::vector<ByteChange> changes;
  std::int64_t record = 0;
  for (int i = 0; i < count; ++i) {
    const std::int64_t gaps[] = {1, 1, 2, 7, 300, kLongestStep, kLongestStep + 1, 1, -1, 0, -40000};
    record = std::max<std::int64_t>(1, record + gaps[i % std::size(gaps)]);
    changes.push_back(Change(record));
  }
  return changes;
}

struct Journal {
  std::string bytes;   // as the file holds it
  std::string killed;  // as a run killed before its end left it (space reserved and all)
};

Journal Written(const std::vector<ByteChange>& changes, bool complete = true,
                const JournalHeader& header = KeyedHeader()) {
  Journal journal;
  std::string problem;
  {
    JournalWriter writer(std::make_unique<testkit::MemoryJournalFile>(journal.bytes), "j.vjournal",
                         header, problem);
    EXPECT_TRUE(problem.empty()) << problem;
    for (const ByteChange& change : changes) EXPECT_EQ(writer.Note(change), 0);
    journal.killed = journal.bytes;
    if (complete) {
      EXPECT_EQ(writer.Complete(), 0);
    }
  }
  if (!complete) journal.bytes = journal.killed;
  return journal;
}

JournalCondition Assessed(const std::string& bytes) {
  std::string problem;
  auto reader = JournalReader::Open(MemorySource(bytes), problem);
  if (!reader) return {JournalEnding::kDamaged, 0, 0, problem};
  return reader->Assess();
}

std::size_t ItemsStart() {
  return EncodeHeader(KeyedHeader()).text.size();
}

TEST(PackedJournal, ReadsBackTheHeaderAndEveryChangeAcrossBlocks) {
  for (int count : {0, 1, 271, 272, 273, 600}) {
    SCOPED_TRACE(count);
    std::string problem;
    auto read = ParseJournal(Written(Changes(count)).bytes, problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->header.version, 3);
    EXPECT_EQ(read->header.user_key, KeyedHeader().user_key);
    EXPECT_EQ(read->header.user_file, KeyedHeader().user_file);
    EXPECT_EQ(read->header.levels, KeyedHeader().levels);
    EXPECT_EQ(read->changes, Changes(count));
    EXPECT_TRUE(read->complete);
    std::string listed;
    const std::string bytes = Written(Changes(count)).bytes;
    auto reader = JournalReader::Open(MemorySource(bytes), listed);
    ASSERT_TRUE(reader) << listed;
    EXPECT_EQ(reader->EndCount(), count);
    EXPECT_EQ(reader->Assess().ending, JournalEnding::kComplete);
  }
}

TEST(PackedJournal, VisitsTheEntriesNewestFirst) {
  for (bool complete : {true, false}) {
    std::string bytes = Written(Changes(700), complete).bytes;
    std::string problem;
    auto reader = JournalReader::Open(MemorySource(bytes), problem);
    ASSERT_TRUE(reader) << problem;
    const auto seen = testkit::EntriesOf(*reader, true, problem);
    ASSERT_TRUE(seen) << problem;
    std::vector<ByteChange> expected = Changes(700);
    std::reverse(expected.begin(), expected.end());
    ASSERT_EQ(seen->size(), expected.size());
    for (std::size_t i = 0; i < seen->size(); ++i) ASSERT_EQ((*seen)[i], expected[i]) << i;
  }
}

// A pass that changes nearly every record: 15 bytes an entry and a seal every 272.
TEST(PackedJournal, AChangeTakesAtMostSixteenBytes) {
  std::vector<ByteChange> changes;
  for (int n = 1; n <= 20000; ++n) changes.push_back(Change(n + n / 50));
  const std::string bytes = Written(changes).bytes;
  const double per_change =
      static_cast<double>(bytes.size() - ItemsStart()) / static_cast<double>(changes.size());
  EXPECT_LE(per_change, 16.0);
}

// Every block boundary and a spread of other places: in a journal that ran to its end each
// cut is damage; in a stopped run's each reads as stopped, with the entries before the cut.
TEST(PackedJournal, ACutIsDamageOnlyWhereTheJournalRecordsItsCount) {
  const std::vector<ByteChange> changes = Changes(600);
  const std::string complete = Written(changes).bytes;
  const std::string stopped = Written(changes, false).bytes;
  std::vector<std::size_t> cuts;
  for (std::size_t at = ItemsStart(); at < complete.size(); at += kBlockBytes) {
    for (std::size_t near : {at, at + 1, at + kPackedItemBytes, at + kBlockBytes - 1}) {
      cuts.push_back(near);
    }
  }
  for (std::size_t at = ItemsStart(); at < complete.size(); at += 37) cuts.push_back(at);
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    if (cut < complete.size()) {
      JournalCondition condition = Assessed(complete.substr(0, cut));
      EXPECT_EQ(condition.ending, JournalEnding::kDamaged);
      EXPECT_FALSE(condition.damage.empty());
    }
    std::string problem;
    auto read = ParseJournal(stopped.substr(0, std::min(cut, stopped.size())), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_FALSE(read->complete);
    ASSERT_LE(read->changes.size(), changes.size());
    EXPECT_TRUE(std::equal(read->changes.begin(), read->changes.end(), changes.begin()));
  }
}

// The count line written part of the way, from its start or its end, as a torn write leaves
// it: the journal reads as stopped, every entry there.
TEST(PackedJournal, ATornCountReadsAsStopped) {
  const std::vector<ByteChange> changes = Changes(300);
  const std::string complete = Written(changes).bytes;
  const EncodedHeader header = EncodeHeader(KeyedHeader());
  const std::size_t count_at = header.count_at;
  std::string unwritten = complete;
  unwritten.replace(count_at, kCountLineBytes, header.text, count_at, kCountLineBytes);
  ASSERT_NE(unwritten, complete);
  for (std::size_t torn = 1; torn < kCountLineBytes; ++torn) {
    for (bool from_start : {true, false}) {
      SCOPED_TRACE(std::to_string(torn) + (from_start ? " from its start" : " from its end"));
      std::string bytes = complete;
      std::size_t kept_from = from_start ? count_at + torn : count_at;
      std::size_t kept_to = from_start ? count_at + kCountLineBytes : count_at + torn;
      bytes.replace(kept_from, kept_to - kept_from, unwritten, kept_from, kept_to - kept_from);
      if (bytes == complete) continue;
      JournalCondition condition = Assessed(bytes);
      EXPECT_EQ(condition.ending, JournalEnding::kStopped) << condition.damage;
      EXPECT_EQ(condition.entries, 300);
    }
  }
}

std::string Flip(std::string bytes, std::size_t at) {
  bytes[at] ^= 0x10;
  return bytes;
}

struct Damage {
  const char* what;
  std::string bytes;
  const char* problem;
};

TEST(PackedJournal, DamageAnywhereRefusesTheWholeJournal) {
  const std::size_t items = ItemsStart();
  const std::string complete = Written(Changes(600)).bytes;
  const std::string stopped = Written(Changes(600), false).bytes;
  std::string swapped = complete;
  swapped.replace(items, kBlockBytes, complete, items + kBlockBytes, kBlockBytes);
  swapped.replace(items + kBlockBytes, kBlockBytes, complete, items, kBlockBytes);
  JournalHeader other = KeyedHeader();
  other.inode += 1;
  const std::string theirs = Written(Changes(600), true, other).bytes;
  const EncodedHeader header = EncodeHeader(KeyedHeader());
  std::string larger = complete;
  larger.replace(header.count_at, kCountLineBytes, CountLine(601, header.seed));
  std::string smaller = complete;
  smaller.replace(header.count_at, kCountLineBytes, CountLine(599, header.seed));
  const Damage damages[] = {
      {"a byte of a sealed block", Flip(stopped, items + 100), "damaged at byte"},
      {"a seal", Flip(stopped, items + kBlockBytes - 3), "damaged at byte"},
      {"a byte amid the unsealed last block",
       Flip(stopped, items + 2 * kBlockBytes + 3 * kPackedItemBytes + 5), "damaged at byte"},
      {"the user check of an entry", Flip(complete, items + 7), "damaged at byte"},
      {"two blocks swapped", swapped, "damaged at byte"},
      {"bytes after the end", complete + "x", "damaged at byte"},
      {"the items of another journal",
       complete.substr(0, items) + theirs.substr(EncodeHeader(other).text.size()),
       "damaged at byte"},
      {"a count larger than the entries", larger, "cut short"},
      {"a count smaller than the entries", smaller, "more entries than"},
      {"the key changed", Flip(complete, complete.find("user-key ") + 12), "checksum"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    JournalCondition condition = Assessed(damage.bytes);
    EXPECT_EQ(condition.ending, JournalEnding::kDamaged);
    EXPECT_NE(condition.damage.find(damage.problem), std::string::npos) << condition.damage;
  }
}

// What a run killed while it wrote an entry leaves: the entries before it, the torn one told.
TEST(PackedJournal, AKilledRunLeavesItsEntriesUpToTheOneItWasWriting) {
  std::vector<ByteChange> changes;
  for (int n = 1; n <= 300; ++n) changes.push_back(Change(n));
  const std::string killed = Written(changes, false).killed;
  const std::size_t last = ItemsStart() + kBlockBytes + (300 - 272 - 1) * kPackedItemBytes;
  for (std::size_t written : {std::size_t{1}, std::size_t{8}, kPackedItemBytes - 1}) {
    SCOPED_TRACE(written);
    std::string bytes = killed;
    std::fill(bytes.begin() + static_cast<long>(last + written), bytes.end(), '\0');
    JournalCondition condition = Assessed(bytes);
    EXPECT_EQ(condition.ending, JournalEnding::kStopped) << condition.damage;
    EXPECT_EQ(condition.entries, 299);
    EXPECT_GT(condition.torn_bytes, 0u);
  }
  JournalCondition whole = Assessed(killed);
  EXPECT_EQ(whole.ending, JournalEnding::kStopped);
  EXPECT_EQ(whole.entries, 300);
  EXPECT_EQ(whole.torn_bytes, 0u);
}

TEST(PackedJournal, RefusesEntriesThatNameNoUserRecord) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "names record 0"},
      {-5, "names record 0"},
      {(std::int64_t{1} << 40) / kLength + 1, "beyond the end of any user file"},
      {std::int64_t{1} << 62, "beyond the end of any user file"},
  };
  for (const auto& [record, expected] : cases) {
    std::vector<ByteChange> changes = Changes(2);
    changes.push_back(Change(record));
    std::string problem;
    EXPECT_FALSE(ParseJournal(Written(changes).bytes, problem)) << expected;
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
    EXPECT_NE(problem.find("entry 3"), std::string::npos) << problem;
  }
}

// Two names with one FNV-1a hash, as a user who picks a name can find in a moment: an entry of
// a journal of the second version cannot tell their records apart; the keyed check can.
TEST(PackedJournal, TheKeyedCheckTellsApartNamesThatShareAnFnvHash) {
  std::unordered_map<std::uint32_t, std::string> seen;
  std::string first;
  std::string second;
  std::mt19937 random(29);
  for (int i = 0; i < 400000 && first.empty(); ++i) {
    std::string name(10, ' ');
    for (char& letter : name) letter = static_cast<char>('A' + random() % 26);
    auto [found, fresh] = seen.emplace(FnvHash(name), name);
    if (!fresh) {
      first = found->second;
      second = name;
    }
  }
  ASSERT_FALSE(first.empty());
  JournalHeader earlier = KeyedHeader();
  earlier.version = 2;
  ByteChange old_entry = Change(5, *UserCheck(earlier, first));
  EXPECT_TRUE(NamesUser(old_entry, second));

  std::string problem;
  ByteChange entry = Change(5, *UserCheck(KeyedHeader(), first));
  auto read = ParseJournal(Written({entry}).bytes, problem);
  ASSERT_TRUE(read) << problem;
  ASSERT_EQ(read->changes.size(), 1u);
  EXPECT_TRUE(NamesUser(read->changes[0], first));
  EXPECT_FALSE(NamesUser(read->changes[0], second));
}

}  // namespace
}  // namespace veltra::journal
