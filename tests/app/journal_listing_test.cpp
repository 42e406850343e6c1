// The --journals listing: one line a journal under a header line, seven tab-separated fields, and
// no byte of a path or a name that could split a field, end a line or drive the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/journal_listing.hpp"

namespace veltra::journal {
namespace {

StackEntry Entry(std::string path, std::string kind, std::uint64_t sequence) {
  StackEntry entry;
  entry.path = std::move(path);
  entry.header.kind = std::move(kind);
  entry.header.sequence = sequence;
  entry.header.time = "2026-12-23T17:05:09Z";
  entry.header.levels = {"New\tUser", "Normal"};
  entry.header.protocols = {"?", "X"};
  entry.header.replacement = "Z Zmodem";
  entry.changes = 6;
  entry.bytes = 4096;
  entry.header_read = true;
  return entry;
}

TEST(JournalListing, EscapesEveryFieldAndKeepsSevenFieldsALine) {
  std::vector<StackEntry> stack = {Entry("/s/undo.vjournal", "undo", 2),
                                   Entry("/s/a\tb\x1b[2J\n.vjournal", "run", 1)};
  stack[0].target = 1;
  stack[1].state = JournalState::kTakenBack;
  EXPECT_EQ(veltra::JournalListing(stack),
            "time\tkind\tstate\trecords\tbytes\tselection\tpath\n"
            "2026-12-23T17:05:09Z\tundo of a\\x09b\\x1B[2J\\x0A.vjournal\tactive\t6\t4096\t"
            "levels New\\x09User,Normal; protocols ?,X; to Z Zmodem\t/s/undo.vjournal\n"
            "2026-12-23T17:05:09Z\trun\ttaken back\t6\t4096\t"
            "levels New\\x09User,Normal; protocols ?,X; to Z Zmodem\t"
            "/s/a\\x09b\\x1B[2J\\x0A.vjournal\n");
}

// A journal whose header does not read has the time its name tells and its reason where the
// selection goes; one whose entries are damaged keeps what its header says.
TEST(JournalListing, GivesEachDamagedJournalItsReason) {
  StackEntry unreadable;
  unreadable.path = "/s/20261224-080000-QUILLMOOR.vjournal";
  unreadable.header.kind = "?";
  unreadable.header.time = "2026-12-24T08:00:00Z";
  unreadable.changes = -1;
  unreadable.bytes = 300;
  unreadable.state = JournalState::kDamaged;
  unreadable.problem = "a file that cannot be opened: Permission denied";
  StackEntry cut = Entry("/s/cut.vjournal", "run", 3);
  cut.header_read = true;
  cut.changes = -1;
  cut.state = JournalState::kDamaged;
  cut.problem = "a journal damaged at byte 700";
  EXPECT_EQ(veltra::JournalListing({unreadable, cut}),
            "time\tkind\tstate\trecords\tbytes\tselection\tpath\n"
            "2026-12-24T08:00:00Z\t?\tdamaged\t?\t300\t"
            "a file that cannot be opened: Permission denied\t"
            "/s/20261224-080000-QUILLMOOR.vjournal\n"
            "2026-12-23T17:05:09Z\trun\tdamaged\t?\t4096\t"
            "a journal damaged at byte 700\t/s/cut.vjournal\n");
}

}  // namespace
}  // namespace veltra::journal
