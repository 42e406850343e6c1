// The journal file read back as it was written, and the ends a killed run or a power cut can
// leave it with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/journal_format.hpp"

namespace veltra::journal {
namespace {

// The values are picked to strain the header's text form. Kind and undoes are left at their
// defaults, and tests that need them set them on the copy they get.
JournalHeader SampleHeader() {
  JournalHeader header;
  // A space, a percent sign, a comma and a newline in one path: each could be mistaken for part of
  // the format if written as it is.
  header.user_file = "/srv/bbs 1/ALL%USERS,\n.DAT";
  header.size = 1049600;
  header.record_length = 1024;
  header.device = 2049;
  header.inode = 1234567;
  header.time = "2026-12-23T17:05:09Z";
  // A comma inside an item must not split it in two, and the empty last item must come back as an
  // item, not vanish.
  header.levels = {"New User", "A,B", "50%", ""};
  header.protocols = {"?", "X"};
  header.replacement = "Z Zmodem";
  return header;
}

// Each is record, offset in the file, old byte, new byte. The last offset, 300000 * 1024 + 411 =
// 307200411, lies far past the sample header's size of 1049600, and the change is still expected
// back.
const std::vector<ByteChange> kChanges = {
    {1, 1 * 1024 + 411, 2, 9}, {7, 7 * 1024 + 411, 0, 9}, {300000, 300000LL * 1024 + 411, 25, 9}};

// Entries follow the header text directly, numbered from 1 and encoded with the seed that came
// from encoding this same header.
std::string Journal(const JournalHeader& header, const std::vector<ByteChange>& changes) {
  EncodedHeader encoded = EncodeHeader(header);
  std::string bytes = encoded.text;
  std::uint32_t sequence = 1;
  for (const ByteChange& change : changes) {
    EncodedEntry entry = EncodeEntry(change, sequence++, encoded.seed);
    bytes.append(entry.data(), entry.size());
  }
  return bytes;
}

TEST(JournalFormat, ReadsBackTheHeaderAndEveryChange) {
  JournalHeader header = SampleHeader();
  header.kind = "undo";
  header.undoes = "/home/op/.local/state/veltra/x.vjournal";
  std::string problem;
  auto read = ParseJournal(Journal(header, kChanges), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->header.kind, "undo");
  EXPECT_EQ(read->header.user_file, header.user_file);
  EXPECT_EQ(read->header.size, header.size);
  EXPECT_EQ(read->header.record_length, header.record_length);
  EXPECT_EQ(read->header.device, header.device);
  EXPECT_EQ(read->header.inode, header.inode);
  EXPECT_EQ(read->header.time, header.time);
  EXPECT_EQ(read->header.levels, header.levels);
  EXPECT_EQ(read->header.protocols, header.protocols);
  EXPECT_EQ(read->header.replacement, header.replacement);
  EXPECT_EQ(read->header.undoes, header.undoes);
  EXPECT_EQ(read->changes, kChanges);
  EXPECT_EQ(read->torn_bytes, 0u);
}

// The header is one line a field: no byte of a path or a name can start another line.
TEST(JournalFormat, TheHeaderIsPlainLines) {
  std::string text = EncodeHeader(SampleHeader()).text;
  for (char c : text) {
    // Unsigned, so that a failing byte of 0x80 or more is reported by its value and not as a
    // negative number.
    auto code = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (code >= 0x20 && code < 0x7F)) << static_cast<int>(code);
  }
  EXPECT_TRUE(text.starts_with("VELTRA JOURNAL 1\nkind run\n")) << text;
}

struct Tail {
  const char* what;
  // Applied to a sound journal of the three changes.
  std::string (*damage)(std::string);
  // Entries are kept only as an unbroken run from the first, so a count is enough to name them.
  std::size_t changes_kept;
  // Whether torn_bytes must be above zero. Zeros that merely fill reserved space do not count as
  // torn.
  bool torn;
};

const Tail kTails[] = {
    {"as written", [](std::string j) { return j; }, 3, false},
    {"space reserved and never filled", [](std::string j) { return j + std::string(4096, '\0'); },
     3, false},
    {"the last entry cut after 1 byte", [](std::string j) { return j.substr(0, j.size() - 31); }, 2,
     true},
    {"the last entry cut after 31 bytes", [](std::string j) { return j.substr(0, j.size() - 1); },
     2, true},
    {"the last entry torn, zeros after it",
     [](std::string j) {
       // Byte 29 of the last 32-byte entry. The zeros after it must not make the broken entry pass
       // for unfilled space.
       j[j.size() - 3] = '\0';
       return j + std::string(100, '\0');
     },
     2, true},
    {"a byte of the middle entry changed",
     [](std::string j) {
       // Byte 20 of the second entry. The third is still whole, but it comes after the damage and
       // is dropped too, leaving 1.
       j[j.size() - 2 * kEntryBytes + 20] ^= 1;
       return j;
     },
     1, true},
    {"the last two entries swapped",
     [](std::string j) {
       // Both entries keep their bytes, and only their order is wrong: number 3 follows number 1,
       // so reading stops after the first.
       std::string last = j.substr(j.size() - kEntryBytes);
       std::string middle = j.substr(j.size() - 2 * kEntryBytes, kEntryBytes);
       return j.substr(0, j.size() - 2 * kEntryBytes) + last + middle;
     },
     1, true},
};

class JournalTail : public ::testing::TestWithParam<Tail> {};

TEST_P(JournalTail, KeepsTheSoundEntriesBeforeIt) {
  const Tail& tail = GetParam();
  std::string problem;
  auto read = ParseJournal(tail.damage(Journal(SampleHeader(), kChanges)), problem);
  // A damaged tail is no failure: the parse succeeds and reports the damage through torn_bytes.
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(read->changes,
            std::vector<ByteChange>(kChanges.begin(), kChanges.begin() + tail.changes_kept));
  EXPECT_EQ(read->torn_bytes > 0, tail.torn);
}

INSTANTIATE_TEST_SUITE_P(Ends, JournalTail, ::testing::ValuesIn(kTails), [](const auto& info) {
  std::string name;
  // Test names may hold only letters, digits and underscores, so "as written" becomes as_written.
  // Two labels must not become equal this way.
  for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
  return name;
});

// The entries of one journal never pass for another's: each is checked against its header.
TEST(JournalFormat, EntriesOfAnotherJournalAreNotTaken) {
  JournalHeader other = SampleHeader();
  // One differing field is enough to give the other header a different seed.
  other.inode += 1;
  std::string mine = EncodeHeader(SampleHeader()).text;
  std::string theirs = Journal(other, kChanges);
  std::string problem;
  // Cutting off the other header's own length leaves just its entries, which then stand behind
  // this journal's header.
  auto read = ParseJournal(mine + theirs.substr(EncodeHeader(other).text.size()), problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_TRUE(read->changes.empty());
  EXPECT_GT(read->torn_bytes, 0u);
}

TEST(JournalFormat, RefusesWhatIsNoSoundJournal) {
  std::string sound = Journal(SampleHeader(), kChanges);
  std::string damaged_header = sound;
  // The first character of the inode's value: a 1 there becomes a 0, so the line still looks well
  // formed and the change has to be noticed by other means.
  damaged_header[damaged_header.find("inode ") + 6] ^= 1;
  // The 40-byte case ends inside the header, past the version and kind lines, so it is known for a
  // journal but has no complete header.
  const std::pair<std::string, const char*> cases[] = {
      {"", "not a VELTRA journal"},
      {"ALLUSERS.DAT", "not a VELTRA journal"},
      {"VELTRA JOURNAL 2\nkind run\n", "a journal of a later version"},
      {sound.substr(0, 40), "cut short"},
      {damaged_header, "damaged"},
  };
  for (const auto& [bytes, expected] : cases) {
    // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
    std::string problem;
    EXPECT_FALSE(ParseJournal(bytes, problem)) << expected;
    EXPECT_NE(problem.find(expected), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace veltra::journal
