// Batch words on boards made to trip them: each word names the entry meant, or the run is
// refused (exit 2) with a message that lets the operator choose, the user file and the
// journal's folder untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_runs.hpp"
#include "testkit/board_run.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/captured_stream.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// Size of one user record in bytes. Record n, counted from 1, starts at byte n * kRecord, so the
// first 512 bytes of the file belong to no user.
constexpr std::size_t kRecord = 512;

// Levels with twins in case and blanks, a shared number, a number past 9999 and a name in
// code page 437 (E1h, the sharp s); external protocols sharing a built-in's letter and UNKNOWN's.
Board TrickyBoard() {
  Board board;
  // The levels are added out of order on purpose: 40 comes before 30, 53594 before 60 and Sysop
  // before CoSysop. The refusals expect candidates by ascending number and then by name, so the
  // order of adding cannot pass for the order shown.
  board.AddLevel(10, "Normal").AddLevel(20, "NORMAL").AddLevel(40, " Normal");
  board.AddLevel(30, "Sysop").AddLevel(30, "CoSysop").AddLevel(53594, "Archive");
  board.AddLevel(60, "Sub\xE1");
  board.SetExternal(1, 'Z', "ZedZap").SetExternal(2, '?', "Query").SetExternal(3, 'H', "HS/Link");
  // The order here fixes the record numbers the tables below rely on. Level i with protocol j,
  // both from 0, is record 5 * i + j + 1, so Sysop (i = 3) has records 16 to 20. A level inserted
  // in the middle shifts every later expectation.
  const char* levels[] = {"Normal", "NORMAL", " Normal", "Sysop", "CoSysop", "Archive", "Sub\xE1"};
  int n = 0;
  for (const char* level : levels) {
    // Only the first user of each five has Xmodem, code 2, so the word "X" picks exactly one
    // record per level chosen. Code 25 lies above the last table entry, 20, and has to be taken as
    // UNKNOWN just as 0 is.
    for (std::uint8_t protocol : {2, 9, 0, 25, 11}) {
      board.AddUser({.name = "USER " + std::to_string(n++), .level = level, .protocol = protocol});
    }
  }
  return board;
}

// Keeps the external protocols of TrickyBoard while its version allows none, so a word can still
// find an entry that the board does not offer.
Board OldBoard() {
  Board board = TrickyBoard();
  board.version = "3.00";
  return board;
}

// Enough levels that an unknown name is answered by pointing to --list, where TrickyBoard's seven
// are listed in the message itself. Numbers (0, 7, 14 up to 693) and names are all distinct, so
// nothing here is ambiguous.
Board HundredLevels() {
  Board board;
  for (int i = 0; i < 100; ++i)
    board.AddLevel(static_cast<std::uint16_t>(i * 7), "L" + std::to_string(i));
  board.AddUser({.name = "JOHN", .level = "L1", .protocol = 2});
  return board;
}

// The two streams are kept apart because a refusal must leave standard output empty and say
// everything on standard error.
struct BatchResult {
  int status = 0;
  std::string out;
  std::string err;
};

// Columns on a UTF-8 terminal: a continuation byte adds none.
std::size_t ScreenColumns(std::string_view line) {
  // "Subß" is five bytes in UTF-8 but four columns: the second byte of the sharp s, 9Fh, masks to
  // 80h and is not counted.
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Runs one batch command in process, as if the words had come from the command line. The journal
// is placed in the board's own folder, so a comparison of that folder's bytes also catches a
// journal left behind by a refused run.
BatchResult RunWords(BoardRun& run, std::vector<std::string> levels,
                     std::vector<std::string> protocols, std::string to) {
  CommandLine command;
  command.request = CommandRequest::kBatch;
  command.levels = std::move(levels);
  command.protocols = std::move(protocols);
  command.replacement = std::move(to);
  command.journal_file = (run.folder() / "batch.vjournal").string();
  CapturedStream out;
  CapturedStream err;
  int status = RunBatch(run.program(), command, out.get(), err.get());
  return {status, out.Text(), err.Text()};
}

// One refused command and what it must say. The board is a function rather than a value, so each
// test builds its own when it runs; lambdas without captures convert to the same pointer type.
struct Refusal {
  // Found by GoogleTest through the argument's type; a failure then shows the case's description
  // instead of a dump of the object.
  friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.what; }
  const char* what;
  Board (*board)();
  std::vector<std::string> levels;
  std::vector<std::string> protocols;
  std::string to;
  std::vector<std::string> said;  // lines of standard error, in order
};

// The expected lines need not be all that is said, only appear in this order. The "Gold" case
// names levels 10, 60 and 53594 and lets the other four stand between them.
const Refusal kRefusals[] = {
    {"a name that several levels have but for case and blanks",
     TrickyBoard,
     {"normal"},
     {"X"},
     "Z",
     {"veltra: --levels 'normal' is ambiguous: it names these levels:\n",
      "veltra:   10 \"Normal\"\n", "veltra:   20 \"NORMAL\"\n", "veltra:   40 \" Normal\"\n",
      "veltra: give the one meant by its number or its exact name, quoted\n",
      "veltra: nothing was changed\n"}},
    {"a number two levels share",
     TrickyBoard,
     {"30"},
     {"X"},
     "Z",
     {"veltra: --levels '30' is ambiguous: these levels share its number:\n",
      "veltra:   30 \"CoSysop\"\n", "veltra:   30 \"Sysop\"\n",
      "veltra: give the one meant by its exact name, quoted\n"}},
    {"a letter an external protocol shares with a built-in",
     TrickyBoard,
     {"Sysop"},
     {"z"},
     "X",
     {"veltra: --protocols 'z' is ambiguous: it names these:\n", "veltra:   Z Zmodem\n",
      "veltra:   Z ZedZap (external protocol 1)\n", "veltra: give the one meant by its name\n"}},
    {"the question mark an external protocol shares with UNKNOWN",
     TrickyBoard,
     {"Sysop"},
     {"?"},
     "X",
     {"veltra: --protocols '?' is ambiguous: it names these:\n", "veltra:   ? UNKNOWN\n",
      "veltra:   ? Query (external protocol 2)\n", "veltra: give the one meant by its name\n"}},
    {"an external protocol the board's version hides",
     OldBoard,
     {"Sysop"},
     {"H"},
     "X",
     {"veltra: protocol 'H' is external protocol 3 (HS/Link), which this board does not offer: "
      "Wildcat! 3.00 has no external protocols (they need version 3.50 or later)\n"}},
    {"a letter the replacement menu does not offer",
     TrickyBoard,
     {"Sysop"},
     {"X"},
     "Q",
     {"veltra: --to 'Q': the replacement menu offers no such letter; it offers S X C Y G O F K Z "
      "A ? H (veltra --list shows their names)\n"}},
    {"a replacement name the menu does not offer",
     TrickyBoard,
     {"Sysop"},
     {"X"},
     "Puma",
     {"veltra: --to 'Puma': the replacement menu offers no protocol of that name; it offers S X "
      "C Y G O F K Z A ? H (veltra --list shows their names)\n"}},
    {"a replacement name two menu entries have",
     [] {
       // Gives Kermit a twin that differs in letter. When a name is shared the message asks for
       // the letter, and when a letter is shared it asks for the name, so the advice always
       // separates the candidates listed.
       Board board = TrickyBoard();
       board.SetExternal(4, 'W', "Kermit");
       return board;
     },
     {"Sysop"},
     {"X"},
     "kermit",
     {"veltra: --to 'kermit' is ambiguous: it names these:\n", "veltra:   K Kermit\n",
      "veltra:   W Kermit (external protocol 4)\n", "veltra: give the one meant by its letter\n"}},
    {"a replacement named whose letter the menu gives a built-in",
     TrickyBoard,
     {"Sysop"},
     {"X"},
     "ZedZap",
     {"veltra: --to 'ZedZap': the menu chooses Zmodem by the letter Z it shares, so ZedZap "
      "cannot be the replacement\n"}},
    {"a replacement the board's version hides",
     OldBoard,
     {"Sysop"},
     {"X"},
     "h",
     {"veltra: --to: protocol 'h' is external protocol 3 (HS/Link), which this board does not "
      "offer: Wildcat! 3.00 has no external protocols (they need version 3.50 or later)\n"}},
    {"a name an external protocol shares with a built-in",
     [] {
       // The same pair of Kermits, met this time through --protocols, which must refuse the name
       // just as --to does.
       Board board = TrickyBoard();
       board.SetExternal(4, 'W', "Kermit");
       return board;
     },
     {"Sysop"},
     {"kermit"},
     "Z",
     {"veltra: --protocols 'kermit' is ambiguous: it names these:\n", "veltra:   K Kermit\n",
      "veltra:   W Kermit (external protocol 4)\n", "veltra: give the one meant by its letter\n"}},
    {"an empty item",
     TrickyBoard,
     {"Sysop, "},
     {"X"},
     "Z",
     {"veltra: --levels has an empty item\n"}},
    {"an empty list",
     TrickyBoard,
     {"Sysop"},
     {","},
     "Z",
     {"veltra: --protocols has an empty item\n"}},
    {"a name the board does not have",
     TrickyBoard,
     {"Gold"},
     {"X"},
     "Z",
     {"veltra: no security level 'Gold' on this board\n", "veltra: it has:\n",
      "veltra:   10 \"Normal\"\n", "veltra:   60 \"Subß\"\n", "veltra:   53594 \"Archive\"\n"}},
    {"a name a board of many levels does not have",
     HundredLevels,
     {"Gold"},
     {"X"},
     "Z",
     {"veltra: no security level 'Gold' on this board\n",
      "veltra: run veltra --list to see its levels\n"}},
    {"a protocol the board does not have",
     TrickyBoard,
     {"Sysop"},
     {"Puma"},
     "Z",
     {"veltra: no protocol 'Puma' in this board's list; it has:\n", "veltra:   ? UNKNOWN\n",
      "veltra:   H HS/Link (external protocol 3)\n"}},
};

// Adds nothing to the base class; it ties the test below to the table's type.
class BatchRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BatchRefusal, SaysWhyAndWritesNothing) {
  const Refusal& c = GetParam();
  BoardRun run;
  run.Write(c.board());
  // Taken after the board is written and before the run, so the board's own files are on both
  // sides of the comparison and any difference comes from RunBatch.
  auto before = FolderBytes(run.folder());
  BatchResult result = RunWords(run, c.levels, c.protocols, c.to);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  // Every line fits a terminal of 80 columns; a sentence wrapped to fit is read as one line,
  // where no candidates stand on lines of their own (they are set in as a continuation is).
  std::istringstream lines(result.err);
  // Checked on the text as written, before any unwrapping, since joined lines may well be longer
  // than 80 columns.
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(ScreenColumns(line), 80u) << line;
  }
  bool lists = std::any_of(c.said.begin(), c.said.end(),
                           [](const std::string& line) { return line.starts_with("veltra:   "); });
  std::string err = lists ? result.err : Unwrapped(result.err);
  // Each search starts where the last match ended, which is what checks the order. A missing line
  // leaves the position alone, so the lines after it are still looked for and reported on their
  // own.
  std::size_t at = 0;
  for (const std::string& line : c.said) {
    std::size_t found = err.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing, in order: " << line << "in:\n" << result.err;
    if (found != std::string::npos) at = found + line.size();
  }
  // Compared inside EXPECT_TRUE so that a failure prints this short message and not the bytes of
  // whole files.
  EXPECT_TRUE(FolderBytes(run.folder()) == before) << "a file was written or left";
}

// Test names may hold only letters, digits and underscores, so the description is stripped: "an
// empty list" becomes "anemptylist". Two descriptions that differ only in blanks or punctuation
// would collide, and GoogleTest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Words, BatchRefusal, ::testing::ValuesIn(kRefusals), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.what)) {
    // The cast matters for bytes above 7Fh, which may be negative as char and are then outside
    // what isalnum accepts.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

// The user records whose protocol byte differs.
std::vector<int> ChangedRecords(const std::string& before, const std::string& after) {
  std::vector<int> changed;
  // Starts at 1 to pass over the block before the first user, and stops at the last whole record
  // of the old file. The new file is read at the same places, so it must be at least as long.
  for (std::size_t n = 1; (n + 1) * kRecord <= before.size(); ++n) {
    // Byte 411 of a record holds the protocol code; differences elsewhere in the record are not
    // looked at here.
    if (before[n * kRecord + 411] != after[n * kRecord + 411])
      changed.push_back(static_cast<int>(n));
  }
  return changed;
}

// One accepted command and the records it must change. ChangedRecords collects in file order, so
// the list is ascending whatever the order of the words: "53594" before "Sysop" still gives 16,
// 26.
struct Named {
  friend void PrintTo(const Named& c, std::ostream* out) { *out << c.what; }
  const char* what;
  std::vector<std::string> levels;
  std::vector<std::string> protocols;
  std::vector<int> changed;  // records, from 1: 5 users per level in TrickyBoard's order
};

// Users 1-5 "Normal", 6-10 "NORMAL", 11-15 " Normal", 16-20 "Sysop", 21-25 "CoSysop",
// 26-30 "Archive", 31-35 "Sub\xE1"; in each five the protocols 2, 9, 0, 25 (UNKNOWN), 11
// (external protocol 1, ZedZap).
const Named kNamed[] = {
    {"a number past 9999", {"53594"}, {"X"}, {26}},
    {"an exact name with a leading blank", {" Normal"}, {"X"}, {11}},
    {"an exact name before its case twins", {"NORMAL"}, {"X"}, {6}},
    {"a name in another case that only one level has", {"  archive "}, {"X"}, {26}},
    {"a name typed as the glyphs the list shows", {"Subß"}, {"X"}, {31}},
    {"a name typed as the bytes stored", {"Sub\xE1"}, {"X"}, {31}},
    {"lists given twice add up", {"53594", "Sysop"}, {"X"}, {16, 26}},
    {"UNKNOWN by its name", {"Sysop"}, {"unknown"}, {18, 19}},
    {"an external protocol by its name", {"Sysop"}, {"zedzap", "Xmodem"}, {16, 20}},
};

class BatchNames : public ::testing::TestWithParam<Named> {};

// --to by name: the entry of that name, a one-character word a letter first.
TEST(BatchReplacement, ByNameOrLetter) {
  // External protocol n has code 10 + n, so HS/Link is 13 and Query 12. "Z" and "?" are ambiguous
  // in --protocols but not here: the menu gives Z to Zmodem, and it does not offer UNKNOWN, which
  // leaves "?" to Query.
  const struct {
    const char* to;
    int code;
  } kCases[] = {{"zmodem", 9}, {" HS/Link ", 13}, {"h", 13}, {"Z", 9}, {"?", 12}, {"Query", 12}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.to);
    // A new board for each word, because a successful run rewrites the user file.
    BoardRun run;
    run.Write(TrickyBoard());
    BatchResult result = RunWords(run, {"Sysop"}, {"X"}, c.to);
    ASSERT_EQ(result.status, 0) << result.err;
    std::string after = run.After();
    // Record 16 is the first Sysop user, the one with Xmodem; its protocol byte is at 16 * 512 +
    // 411 = 8603.
    EXPECT_EQ(after[16 * kRecord + 411], c.code);
  }
}

TEST_P(BatchNames, TheEntryMeant) {
  const Named& c = GetParam();
  BoardRun run;
  run.Write(TrickyBoard());
  // The replacement is Ascii, code 10, which no user of TrickyBoard has. A record picked by the
  // words therefore always shows as changed, and none can be missed for having had that code
  // before.
  BatchResult result = RunWords(run, c.levels, c.protocols, "A");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ChangedRecords(run.before, run.After()), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Words, BatchNames, ::testing::ValuesIn(kNamed), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.what)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

}  // namespace
}  // namespace veltra::testkit

namespace veltra::testkit {
namespace {

// --verbose writes a record's board text in the terminal's character set, as --list does:
// the glyphs, a control code as \xHH.
TEST(BatchVerbose, WritesNamesInTheTerminalsCharacterSet) {
  Board board;
  board.AddLevel(60, "Sub\xE1");
  // In code page 437 9Ah is a capital U with umlaut, and 1Bh is the escape control code. The hex
  // escapes end where they should only because L and [ are not hex digits; a letter from A to F
  // there would be swallowed.
  board.AddUser({.name = "M\x9ALLER\x1B[2J", .level = "Sub\xE1", .protocol = 2});
  BoardRun run;
  run.Write(board);
  CommandLine command;
  command.request = CommandRequest::kBatch;
  // Chosen by number, so the level's special character plays a part only in the output.
  command.levels = {"60"};
  command.protocols = {"X"};
  command.replacement = "Z";
  command.verbose = true;
  command.no_journal = true;
  CapturedStream out;
  CapturedStream err;
  ASSERT_EQ(RunBatch(run.program(), command, out.get(), err.get()), 0) << err.Text();
  // The umlaut arrives as the UTF-8 pair C3 9C, while the control code is spelled out as the four
  // characters \x1B and so cannot act on the terminal. Only the start of the output is compared;
  // what follows the record's line is left open.
  EXPECT_TRUE(out.Text().starts_with(
      "record 1: M\xC3\x9CLLER\\x1B[2J, level Sub\xC3\x9F, X Xmodem -> Z Zmodem\n"))
      << out.Text();
}

}  // namespace
}  // namespace veltra::testkit
