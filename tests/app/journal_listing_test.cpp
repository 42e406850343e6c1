// The --journals listing: one line a journal under a header line, six tab-separated fields, and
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
  return entry;
}

TEST(JournalListing, EscapesEveryFieldAndKeepsSixFieldsALine) {
  std::vector<StackEntry> stack = {Entry("/s/undo.vjournal", "undo", 2),
                                   Entry("/s/a\tb\x1b[2J\n.vjournal", "run", 1)};
  stack[0].target = 1;
  stack[1].state = JournalState::kTakenBack;
  EXPECT_EQ(veltra::JournalListing(stack),
            "time\tkind\tstate\trecords\tselection\tpath\n"
            "2026-12-23T17:05:09Z\tundo of a\\x09b\\x1B[2J\\x0A.vjournal\tactive\t6\t"
            "levels New\\x09User,Normal; protocols ?,X; to Z Zmodem\t/s/undo.vjournal\n"
            "2026-12-23T17:05:09Z\trun\ttaken back\t6\t"
            "levels New\\x09User,Normal; protocols ?,X; to Z Zmodem\t"
            "/s/a\\x09b\\x1B[2J\\x0A.vjournal\n");
}

}  // namespace
}  // namespace veltra::journal
