// Journals of the versions before the current one, as earlier runs of the program left them:
// read back as they were written, the ends a killed run or a power cut can leave them with, and
// what the reader refuses: damage before the last block, entries that name no protocol byte of
// a user record, journals of the first version read as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "journal/journal_reader.hpp"
#include "testkit/earlier_journals.hpp"
#include "testkit/journal_samples.hpp"

namespace veltra::journal {
namespace {

constexpr std::int64_t kLength = testkit::kSampleRecordLength;

// Names the header must escape, and levels and protocols that are empty or hold its separator.
JournalHeader SampleHeader() {
  JournalHeader header = testkit::SampleJournalHeader();
  header.sequence = 3;
  header.user_file = "/srv/bbs 1/ALL%USERS,\n.DAT";
  header.board = "/srv/bbs 1";
  header.levels = {"New User", "A,B", "50%", ""};
  header.protocols = {"?", "X"};
  return header;
}

// Byte 411 of a record is the protocol byte, the one place an entry may name. Record 3 gives
// offset 3 * 1024 + 411 = 3483 and the user value 0x1237, so every record has values of its own
// and a mixed-up entry shows.
ByteChange Change(std::int64_t record, std::uint8_t old_byte = 2) {
  return {record, record * kLength + 411, old_byte, 9,
          0x1234u + static_cast<std::uint32_t>(record)};
}

std::vector<ByteChange> Changes(int count) {
  std::vector<ByteChange> changes;
  // Records 3, 6, 9 and so on. Even 300 changes end at record 900, inside the size the sample
  // header gives.
  for (int i = 1; i <= count; ++i) changes.push_back(Change(i * 3));
  return changes;
}

// A journal of the second version, as the program wrote them before: ended when the run ran
// to its end, else as a killed run left it.
std::string Written(const std::vector<ByteChange>& changes, bool complete = true,
                    const JournalHeader& header = SampleHeader()) {
  return testkit::SecondVersionJournal(header, changes, complete);
}

// A journal of the first version, as the program wrote them before.
std::string FirstVersion(const std::vector<ByteChange>& changes) {
  return testkit::FirstVersionJournal(SampleHeader(), changes);
}

std::vector<ByteChange> WithoutUsers(std::vector<ByteChange> changes) {
  for (ByteChange& change : changes) change.user.reset();
  return changes;
}

TEST(JournalFormat, ReadsBackTheHeaderAndEveryChangeAcrossBlocks) {
  JournalHeader header = SampleHeader();
  header.kind = "undo";
  header.undoes = "/home/op/.local/state/veltra/x.vjournal";
  header.undoes_sequence = 2;
  // A block holds 127 entries and then a seal. 127 fills one block exactly, 128 puts one entry
  // into the next, and 300 makes two sealed blocks and 46 entries more; 0 leaves a journal with no
  // entries.
  for (int count : {0, 1, 127, 128, 300}) {
    SCOPED_TRACE(count);
    std::string problem;
    auto read = ParseJournal(Written(Changes(count), true, header), problem);
    ASSERT_TRUE(read) << problem;
    const JournalHeader& back = read->header;
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.kind, "undo");
    EXPECT_EQ(back.sequence, 3u);
    EXPECT_EQ(back.user_file, header.user_file);
    EXPECT_EQ(back.board, header.board);
    EXPECT_EQ(back.size, header.size);
    EXPECT_EQ(back.record_length, header.record_length);
    EXPECT_EQ(back.device, header.device);
    EXPECT_EQ(back.inode, header.inode);
    EXPECT_EQ(back.time, header.time);
    EXPECT_EQ(back.levels, header.levels);
    EXPECT_EQ(back.protocols, header.protocols);
    EXPECT_EQ(back.replacement, header.replacement);
    EXPECT_EQ(back.undoes, header.undoes);
    EXPECT_EQ(back.undoes_sequence, 2u);
    EXPECT_EQ(read->changes, Changes(count));
    EXPECT_TRUE(read->complete);
    EXPECT_EQ(read->torn_bytes, 0u);
  }
}

// The header is one line a field: no byte of a path or a name can start another line.
TEST(JournalFormat, TheHeaderIsPlainLines) {
  JournalHeader header = SampleHeader();
  header.version = 2;
  std::string text = EncodeHeader(header).text;
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (code >= 0x20 && code < 0x7F)) << static_cast<int>(code);
  }
  EXPECT_TRUE(text.starts_with("VELTRA JOURNAL 2\nkind run\nsequence 3\n")) << text;
}

TEST(JournalFormat, JournalsOfTheFirstVersionStillRead) {
  std::string problem;
  auto read = ParseJournal(FirstVersion(Changes(3)), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->header.version, 1);
  // The sample header says 3, but a first-version journal does not carry that number, and it reads
  // back as 0. The user values of the entries are missing in the same way.
  EXPECT_EQ(read->header.sequence, 0u);
  EXPECT_EQ(read->header.user_file, SampleHeader().user_file);
  EXPECT_EQ(read->changes, WithoutUsers(Changes(3)));
  EXPECT_FALSE(read->complete);
}

// Where item `item` (entries and seals counted alike) of a journal of the sample header starts.
std::size_t HeaderBytes() {
  JournalHeader header = SampleHeader();
  header.version = 2;
  return EncodeHeader(header).text.size();
}
std::size_t ItemAt(std::size_t item) {
  return HeaderBytes() + item * kEntryBytes;
}

struct Tail {
  const char* what;
  // Applied to the journal of 300 changes a killed run leaves (two sealed blocks, 46 entries
  // in the third).
  std::string (*damage)(std::string);
  std::size_t changes_kept;  // when it is read
  bool torn;
};

// An entry has 32 bytes, so cutting 31 leaves one byte of the last entry and cutting 1 leaves 31.
// Zeros after a sound entry are reserved space and not a torn end, while a started entry is torn
// however much of it is there.
const Tail kTails[] = {
    {"as a killed run leaves it", [](std::string j) { return j; }, 300, false},
    {"space reserved and never filled", [](std::string j) { return j + std::string(4096, '\0'); },
     300, false},
    {"the last entry cut after 1 byte", [](std::string j) { return j.substr(0, j.size() - 31); },
     299, true},
    {"the last entry cut after 31 bytes", [](std::string j) { return j.substr(0, j.size() - 1); },
     299, true},
    {"the last entry torn, zeros after it",
     [](std::string j) {
       // Flips one bit inside the last entry and puts zeros after it. The entry no longer matches
       // its check and nothing sound follows, so it counts as a torn end and the 299 before it are
       // kept.
       j[j.size() - 3] ^= 0x40;
       return j + std::string(100, '\0');
     },
     299, true},
    {"the last three entries torn", [](std::string j) { return j.substr(0, j.size() - 70); }, 297,
     true},
};

class JournalTail : public ::testing::TestWithParam<Tail> {};

TEST_P(JournalTail, KeepsTheSoundEntriesBeforeIt) {
  const Tail& tail = GetParam();
  std::string problem;
  auto read = ParseJournal(tail.damage(Written(Changes(300), false)), problem);
  ASSERT_TRUE(read) << problem;
  std::vector<ByteChange> all = Changes(300);
  EXPECT_EQ(read->changes, std::vector<ByteChange>(
                               all.begin(), all.begin() + static_cast<long>(tail.changes_kept)));
  // Only whether there are torn bytes is compared, not how many.
  EXPECT_EQ(read->torn_bytes > 0, tail.torn);
  EXPECT_FALSE(read->complete);
}

std::string TestName(const char* what) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in the names of parameter cases, so
  // all other characters become underscores. The cast is needed because isalnum is undefined for
  // negative char values.
  for (char c : std::string(what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Ends, JournalTail, ::testing::ValuesIn(kTails),
                         [](const auto& info) { return TestName(info.param.what); });

struct Damage {
  const char* what;
  std::string (*damage)(std::string);  // applied to a journal of 300 changes
  bool complete;                       // of a run that ran to its end
  const char* problem;
};

// Changes the lowest bit of one byte in a copy. The position must lie inside the journal.
std::string Flip(std::string j, std::size_t at) {
  j[at] ^= 1;
  return j;
}

// Every change here has something sound or sealed around it, so it cannot be the end of a killed
// run, and the reader must refuse it and not shorten the journal. Item 270 shows the difference:
// it is the fifteenth entry of the last, unsealed block, with sound entries after it, where the
// same damage to the very last entry would only be a torn end.
const Damage kDamages[] = {
    {"a byte of the first entry changed", [](std::string j) { return Flip(j, ItemAt(0) + 9); },
     true, "damaged at byte"},
    {"a byte of a sealed block changed", [](std::string j) { return Flip(j, ItemAt(130) + 20); },
     false, "damaged at byte"},
    {"a seal changed", [](std::string j) { return Flip(j, ItemAt(127) + 12); }, false,
     "damaged at byte"},
    {"a byte in the middle of the last block changed",
     [](std::string j) { return Flip(j, ItemAt(270) + 3); }, false, "damaged at byte"},
    {"two entries swapped",
     [](std::string j) {
       // Saved first, because the next line overwrites it. Both entries are unchanged in
       // themselves and only their order is wrong, which the sequence number in each one gives
       // away.
       std::string first = j.substr(ItemAt(5), kEntryBytes);
       j.replace(ItemAt(5), kEntryBytes, j.substr(ItemAt(6), kEntryBytes));
       j.replace(ItemAt(6), kEntryBytes, first);
       return j;
     },
     true, "damaged at byte"},
    {"bytes after the end", [](std::string j) { return j + "x"; }, true, "damaged at byte"},
    {"a block zeroed", [](std::string j) { return j.replace(ItemAt(10), 64, 64, '\0'); }, true,
     "damaged at byte"},
};

class JournalDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(JournalDamage, RefusesTheWholeJournal) {
  const Damage& damage = GetParam();
  std::string problem;
  // The journal is refused as a whole: no entry before the damage is handed out, and the message
  // names the byte.
  EXPECT_FALSE(ParseJournal(damage.damage(Written(Changes(300), damage.complete)), problem));
  EXPECT_NE(problem.find(damage.problem), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(Anywhere, JournalDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return TestName(info.param.what); });

// The entries of one journal never pass for another's: each is checked against its header.
TEST(JournalFormat, EntriesOfAnotherJournalAreDamage) {
  JournalHeader other = SampleHeader();
  other.inode += 1;
  other.version = 2;
  JournalHeader header = SampleHeader();
  header.version = 2;
  std::string theirs = Written(Changes(3), true, other);
  std::string mine = EncodeHeader(header).text + theirs.substr(EncodeHeader(other).text.size());
  std::string problem;
  EXPECT_FALSE(ParseJournal(mine, problem));
  EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
}

// Sound entries, checksums and all, that name a byte no run writes.
TEST(JournalFormat, RefusesEntriesThatNameNoProtocolByte) {
  ByteChange overflowing = Change(1);
  // 2^62 times 1024 does not fit into 64 bits, so the record number must be tested before it is
  // multiplied; otherwise the product could wrap round to an offset that looks possible.
  overflowing.record_number = std::int64_t{1} << 62;
  overflowing.offset = std::numeric_limits<std::int64_t>::max();
  // Record numbers start at 1, and a negative one gets the same words as 0. With 1024-byte records
  // the first number past 2^40 / 1024 is already too high, and offset 410 in record 7 misses the
  // protocol byte by one.
  const std::pair<ByteChange, const char*> cases[] = {
      {{0, 411, 2, 9, 1u}, "names record 0"},
      {{-5, 0, 2, 9, 1u}, "names record 0"},
      {overflowing, "beyond the end of any user file"},
      {{(std::int64_t{1} << 40) / kLength + 1, 0, 2, 9, 1u}, "beyond the end of any user file"},
      {{7, 7 * kLength + 410, 2, 9, 1u}, "other than the protocol byte"},
  };
  for (const auto& [change, expected] : cases) {
    std::string problem;
    // Two sound changes go first, so the bad one must be reported as entry 3, counted from 1. The
    // writer takes it without complaint, which gives it valid checks and leaves only its content
    // to refuse.
    std::vector<ByteChange> changes = Changes(2);
    changes.push_back(change);
    EXPECT_FALSE(ParseJournal(Written(changes), problem)) << expected;
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
    EXPECT_NE(problem.find("entry 3"), std::string::npos) << problem;
  }
}

TEST(JournalFormat, RefusesWhatIsNoSoundJournal) {
  std::string sound = Written(Changes(3));
  std::string damaged_header = sound;
  damaged_header[damaged_header.find("inode ") + 6] ^= 1;
  JournalHeader short_records = SampleHeader();
  short_records.record_length = 411;
  const std::pair<std::string, const char*> cases[] = {
      {"", "not a VELTRA journal"},
      {"ALLUSERS.DAT", "not a VELTRA journal"},
      {"VELTRA JOURNAL x\n", "not a VELTRA journal"},
      {"VELTRA JOURNAL 4\nkind run\n", "a journal of a later version"},
      {sound.substr(0, 40), "cut short"},
      {damaged_header, "damaged"},
      {Written({}, true, short_records), "records of 411 bytes"},
      {std::string("VELTRA JOURNAL 2\n") + std::string(100000, 'a'), "cut short"},
  };
  for (const auto& [bytes, expected] : cases) {
    std::string problem;
    EXPECT_FALSE(ParseJournal(bytes, problem)) << expected;
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
  }
}

// A listing takes the count from the end item alone.
TEST(JournalFormat, TheEndItemGivesTheCountOfAJournalThatRanToItsEnd) {
  // Zero is included because a finished journal without changes still has its end item: its count
  // is 0, not the missing value a killed run gives.
  for (int count : {0, 5, 127, 300}) {
    std::string bytes = Written(Changes(count));
    std::string problem;
    auto reader = JournalReader::Open(MemorySource(bytes), problem);
    ASSERT_TRUE(reader) << problem;
    EXPECT_EQ(reader->EndCount(), count);
  }
  std::string killed = Written(Changes(5), false);
  std::string problem;
  auto reader = JournalReader::Open(MemorySource(killed), problem);
  ASSERT_TRUE(reader) << problem;
  // Five entries are there, but without an end item the reader gives no count and does not work
  // one out from them.
  EXPECT_EQ(reader->EndCount(), std::nullopt);
}

struct Ending {
  const char* what;
  std::string bytes;
  JournalEnding ending;
  std::int64_t entries;
  bool torn;
};

// How a journal ends, told apart: ran to its end, stopped (killed or cut off mid-entry), or
// damaged; a journal of the first version records no count.
TEST(JournalFormat, AssessTellsCompleteFromStoppedFromDamaged) {
  const std::string killed = Written(Changes(300), false);
  const Ending endings[] = {
      {"ran to its end", Written(Changes(300)), JournalEnding::kComplete, 300, false},
      {"ran to its end, nothing changed", Written({}), JournalEnding::kComplete, 0, false},
      {"killed", killed, JournalEnding::kStopped, 300, false},
      {"killed mid-entry", killed.substr(0, killed.size() - 5), JournalEnding::kStopped, 299, true},
      {"a sealed block damaged", Flip(killed, ItemAt(3) + 9), JournalEnding::kDamaged, 0, false},
      {"first version", FirstVersion(Changes(3)), JournalEnding::kStopped, 3, false},
  };
  for (const Ending& expected : endings) {
    SCOPED_TRACE(expected.what);
    std::string problem;
    auto reader = JournalReader::Open(MemorySource(expected.bytes), problem);
    ASSERT_TRUE(reader) << problem;
    JournalCondition condition = reader->Assess();
    EXPECT_EQ(condition.ending, expected.ending);
    EXPECT_EQ(condition.entries, expected.entries);
    EXPECT_EQ(condition.torn_bytes > 0, expected.torn);
    EXPECT_EQ(condition.damage.empty(), expected.ending != JournalEnding::kDamaged)
        << condition.damage;
  }
}

TEST(JournalFormat, VisitsTheEntriesNewestFirst) {
  std::string bytes = Written(Changes(300), false);
  std::string problem;
  auto reader = JournalReader::Open(MemorySource(bytes), problem);
  ASSERT_TRUE(reader) << problem;
  const auto seen = testkit::EntriesOf(*reader, true, problem);
  ASSERT_TRUE(seen) << problem;
  std::vector<ByteChange> expected = Changes(300);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(*seen, expected);
}

}  // namespace
}  // namespace veltra::journal
