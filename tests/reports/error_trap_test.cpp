/*
 * Runs the program's failure exits and its shutdown on a scripted host and compares what they
 * leave behind: screen rows, attributes, cursor, tones, elapsed time and closed handles. The error
 * trap tests first dirty the rows the report uses, then run the trap through RunToEnd and read the
 * results from the same scripted program. Tones and elapsed time are read as totals, so each table
 * case builds a program of its own.
 */
#include <gtest/gtest.h>

#include "app/main_sequence.hpp"
#include "console/painting.hpp"
#include "platform/pc_keys.hpp"
#include "reports/error_trap.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra {
namespace {

using testkit::ColumnOf;
using testkit::ScriptedProgram;
using testkit::Trimmed;

const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
// The outer spaces count: this text starts at column 11 and the plain one at column 12, so the P
// of Program stands in column 12 in both, and the attribute check at column 11 reads the leading
// space.
const std::string kCountdown = " Program will terminate in 15 seconds - or strike any key ";
const std::string kPlainCountdown = "Program will terminate in 15 seconds - or strike any key";

// The title screen, leftovers on rows 20-23 that the report must blank, and the context.
void PaintLeftovers(ScriptedProgram& scripted) {
  OpenTitleScreen(scripted.program);
  for (int row = 20; row <= 23; ++row) {
    scripted.program.console.Locate(row, 2);
    // The run covers columns 2 to 78, so a row that is overwritten without being cleared still
    // shows # signs beside the new text.
    scripted.program.console.Write(std::string(77, '#'));
  }
  scripted.program.run.context_message = "Unable to locate MAKEWILD.DAT";
}

class ErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override { PaintLeftovers(scripted); }

  int Trap(int failure) {
    return scripted.RunToEnd([&](Program& p) { ErrorTrap(p, failure); });
  }

  ScriptedProgram scripted;
};

// A row of the report: the text and the column it starts at; an empty text for a blank row.
struct ReportLine {
  std::string text;
  int column = 0;
};

// Every failure number gets the tones and the context line; what follows them, and how long the
// report waits, depends on the number.
struct TrapCase {
  const char* what;
  int failure;
  ReportLine row21, row22, row23;
  int countdown_attribute;  // of row 23's first character, when it has one
  double seconds;           // the tones and the wait
  double tolerance;
};

TEST_F(ErrorTrapTest, EachFailureNumberGetsItsReport) {
  // About 0.22 seconds, so the first case must take 15.07 to 15.37 seconds and the unknown number
  // less than about 0.52.
  const double tones = 4 / 18.2;
  // The expected columns follow (81 - length) / 2 in whole numbers: the 43 characters of
  // kWriteDown start at 19, the 16 of the traceback line at 32.
  const TrapCase cases[] = {
      {"without a number", 0, {}, {kWriteDown, 19}, {kCountdown, 11}, 0x1B, 15.0 + tones, 0.15},
      {"a run-time failure",
       9,
       {" ++ TRACEBACK: 9", 32},
       {kWriteDown, 19},
       {kCountdown, 11},
       0x1B,
       15.0 + tones,
       0.15},
      {"access refused",
       70,
       {},
       {"DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY", 15},
       {kPlainCountdown, 12},
       0x07,
       15.0,
       0.4},
      {"floppy door open",
       71,
       {},
       {"FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER", 14},
       {kPlainCountdown, 12},
       0x07,
       15.0,
       0.4},
      {"faulty floppy disk",
       72,
       {},
       {"FAULTY FLOPPY DISK - PLEASE USE ANOTHER", 21},
       {kPlainCountdown, 12},
       0x07,
       15.0,
       0.4},
      // A number above 72 has no message of its own: the run ends without waiting.
      {"an unknown high number", 75, {}, {}, {}, 0, tones, 0.3},
  };
  for (const TrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedProgram trapped;
    PaintLeftovers(trapped);
    EXPECT_EQ(trapped.RunToEnd([&](Program& p) { ErrorTrap(p, c.failure); }), 1);
    // This has to stop the test on failure, because the two reads below index into the list.
    ASSERT_EQ(trapped.host.tones().size(), 2u);
    EXPECT_EQ(trapped.host.tones()[0].frequency_hz, 660);
    EXPECT_EQ(trapped.host.tones()[1].frequency_hz, 550);
    EXPECT_EQ(ColumnOf(trapped.Row(20), "Unable to locate MAKEWILD.DAT"), 26);
    int row = 21;
    for (const ReportLine& line : {c.row21, c.row22, c.row23}) {
      if (line.text.empty()) {
        EXPECT_EQ(Trimmed(trapped.Row(row)), "") << "row " << row;
      } else {
        EXPECT_EQ(ColumnOf(trapped.Row(row), line.text), line.column) << "row " << row;
        // The column check alone would accept leftovers elsewhere in the row; the trimmed
        // comparison shows that the text stands there alone.
        EXPECT_EQ(Trimmed(trapped.Row(row)), Trimmed(line.text)) << "row " << row;
      }
      ++row;
    }
    if (!c.row23.text.empty()) {
      EXPECT_EQ(trapped.Attribute(23, c.row23.column), c.countdown_attribute);
    }
    EXPECT_NEAR(trapped.host.elapsed(), c.seconds, c.tolerance);
    EXPECT_EQ(trapped.machine.cursor().row, 24);
    EXPECT_EQ(trapped.machine.cursor().column, 1);
    EXPECT_EQ(trapped.program.failure.failure_code, c.failure);
  }
}

TEST_F(ErrorTrapTest, EmptyContextLeavesRowTwentyBlank) {
  // SetUp has already set a message and filled row 20, so only the trap itself can have blanked
  // it.
  scripted.program.run.context_message.clear();
  Trap(0);
  EXPECT_EQ(Trimmed(scripted.Row(20)), "");
}

TEST_F(ErrorTrapTest, AKeyEndsTheWaitAtOnce) {
  scripted.host.TypeAfter(3.0, platform::pc_key::kSpace);
  EXPECT_EQ(Trap(0), 1);
  // The key comes at 3.0 seconds, far short of the full wait of about 15.2, and the empty queue
  // below shows that it was consumed.
  EXPECT_LT(scripted.host.elapsed(), 3.5);
  EXPECT_EQ(scripted.machine.PendingKeys(), 0u);
}

TEST(ReportFileError, ShowsCodeAndElementAndEndsAtOnce) {
  const std::tuple<int, int, const char*, int> cases[] = {
      {258, 3, "ECode error: 258, Element: 3", 26},
      {2, 0, "ECode error: 2, Element: 0", 27},
  };
  for (const auto& [code, element, line, column] : cases) {
    ScriptedProgram scripted;
    OpenTitleScreen(scripted.program);
    scripted.program.access.result_code = code;
    scripted.program.failure.element_index = element;
    EXPECT_EQ(scripted.RunToEnd([](Program& p) { ReportFileError(p, FailureKind::kRead); }), 1);
    EXPECT_EQ(ColumnOf(scripted.Row(22), line), column);
    EXPECT_TRUE(scripted.host.tones().empty());
    // An exact zero is right here: this report neither sounds tones nor waits for a key.
    EXPECT_EQ(scripted.host.elapsed(), 0.0);
  }
}

TEST(ShutDown, ClosesTheOpenBoardFileOnlyWhenThereIsOne) {
  ScriptedProgram open_file;
  open_file.program.access.file_handle = 5;
  ShutDown(open_file.program);
  // Comparing the whole list also catches a second close of the same handle.
  EXPECT_EQ(open_file.stub_dos.closed_handles(), std::vector<std::uint16_t>{5});
  EXPECT_EQ(open_file.program.access.file_handle, 0);
  EXPECT_EQ(open_file.program.console.attribute(), 0x07);
  EXPECT_EQ(open_file.machine.cursor().row, 24);
  EXPECT_EQ(open_file.machine.cursor().column, 1);

  ScriptedProgram no_file;
  ShutDown(no_file.program);
  EXPECT_TRUE(no_file.stub_dos.closed_handles().empty());
}

}  // namespace
}  // namespace veltra
