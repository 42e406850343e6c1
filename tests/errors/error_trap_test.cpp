/*
 * Ends a scripted program through the error trap, the file error report and the normal shutdown,
 * then checks what each leaves behind. The fixture paints a title screen and dirties the report
 * rows, and a test makes one call that runs the program to its end. Its exit status comes back
 * from that call; screen rows, tones, elapsed time and cursor are then read from the same scripted
 * objects. The order matters, since those readings mean nothing until the run has ended.
 */
#include <gtest/gtest.h>

#include "console/painting.hpp"
#include "errors/error_trap.hpp"
#include "frame/main_sequence.hpp"
#include "platform/pc_keys.hpp"
#include "program_fixture.hpp"

namespace veltra {
namespace {

using testing::ColumnOf;
using testing::ScriptedProgram;
using testing::Trimmed;

const std::string kWriteDown = ">>PLEASE WRITE DOWN THE ERROR INFORMATION<<";
// The outer spaces count: these 58 characters centre at column 11 of 80, while the 56 of the
// unpadded form below centre at 12, so the words land in the same place.
const std::string kCountdown = " Program will terminate in 15 seconds - or strike any key ";
const std::string kPlainCountdown = "Program will terminate in 15 seconds - or strike any key";

class ErrorTrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenTitleScreen(scripted.program);
    for (int row = 20; row <= 23; ++row) {
      scripted.program.console.Locate(row, 2);
      // Fills columns 2 to 78, so a row found blank afterwards was cleared by the trap and not
      // merely untouched.
      scripted.program.console.Write(std::string(77, '#'));  // leftovers the report must blank
    }
    scripted.program.run.context_message = "Unable to locate MAKEWILD.DAT";
  }

  // Returns the exit status of the run; everything else the trap did stays readable in `scripted`.
  int Trap(int failure) {
    return scripted.RunToEnd([&](Program& p) { ErrorTrap(p, failure); });
  }

  void ExpectTones() {
    // Must be an ASSERT: with fewer than two tones the indexing below would run past the end. It
    // leaves only this helper, and the calling test goes on.
    ASSERT_EQ(scripted.host.tones().size(), 2u);
    EXPECT_EQ(scripted.host.tones()[0].frequency_hz, 660);
    EXPECT_EQ(scripted.host.tones()[1].frequency_hz, 550);
  }

  ScriptedProgram scripted;
};

TEST_F(ErrorTrapTest, WithoutAFailureNumber) {
  EXPECT_EQ(Trap(0), 1);
  ExpectTones();
  EXPECT_EQ(ColumnOf(scripted.Row(20), "Unable to locate MAKEWILD.DAT"), 26);
  EXPECT_EQ(Trimmed(scripted.Row(21)), "");
  EXPECT_EQ(ColumnOf(scripted.Row(22), kWriteDown), 19);
  EXPECT_EQ(ColumnOf(scripted.Row(23), kCountdown), 11);
  EXPECT_EQ(scripted.Attribute(23, 11), 0x1B);
  // About 15.22 seconds, give or take 0.15, so a wait of exactly 15 seconds would fail here.
  EXPECT_NEAR(scripted.host.elapsed(), 15.0 + 4 / 18.2, 0.15);
  EXPECT_EQ(scripted.machine.cursor().row, 24);
  EXPECT_EQ(scripted.machine.cursor().column, 1);
  EXPECT_EQ(scripted.program.failure.failure_code, 0);
}

TEST_F(ErrorTrapTest, RunTimeFailureShowsItsTraceback) {
  EXPECT_EQ(Trap(9), 1);
  ExpectTones();
  // Sixteen characters with the leading space, hence column (80 - 16) / 2 = 32.
  EXPECT_EQ(ColumnOf(scripted.Row(21), " ++ TRACEBACK: 9"), 32);
  EXPECT_EQ(Trimmed(scripted.Row(21)), "++ TRACEBACK: 9");
  EXPECT_EQ(ColumnOf(scripted.Row(22), kWriteDown), 19);
  EXPECT_EQ(ColumnOf(scripted.Row(23), kCountdown), 11);
  EXPECT_EQ(scripted.program.failure.failure_code, 9);
}

TEST_F(ErrorTrapTest, DiskFailureHasItsOwnMessage) {
  EXPECT_EQ(Trap(71), 1);
  ExpectTones();
  EXPECT_EQ(ColumnOf(scripted.Row(20), "Unable to locate MAKEWILD.DAT"), 26);
  EXPECT_EQ(Trimmed(scripted.Row(21)), "");
  EXPECT_EQ(ColumnOf(scripted.Row(22), "FLOPPY DISK DOOR IS OPEN - CLOSE IT, THEN START OVER"), 14);
  EXPECT_EQ(ColumnOf(scripted.Row(23), kPlainCountdown), 12);
  EXPECT_EQ(scripted.Attribute(23, 12), 0x07);
  EXPECT_EQ(scripted.Row(22).find(kWriteDown), std::string::npos);
  EXPECT_NEAR(scripted.host.elapsed(), 15.0, 0.4);
}

TEST_F(ErrorTrapTest, DiskMessagesForRefusedAccessAndAFaultyDisk) {
  EXPECT_EQ(Trap(70), 1);
  EXPECT_EQ(ColumnOf(scripted.Row(22), "DOS REFUSES ACCESS TO TARGET FILE - CHECK DIRECTORY"), 15);
  // A second program, because the first has already run to its end; it has neither the fixture's
  // title screen nor its leftovers.
  ScriptedProgram faulty;
  EXPECT_EQ(faulty.RunToEnd([](Program& p) { ErrorTrap(p, 72); }), 1);
  EXPECT_EQ(ColumnOf(faulty.Row(22), "FAULTY FLOPPY DISK - PLEASE USE ANOTHER"), 21);
}

TEST_F(ErrorTrapTest, UnknownHighFailureEndsAtOnce) {
  EXPECT_EQ(Trap(75), 1);
  ExpectTones();
  EXPECT_EQ(ColumnOf(scripted.Row(20), "Unable to locate MAKEWILD.DAT"), 26);
  // No message is written for this number, yet the leftovers must still go.
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(Trimmed(scripted.Row(row)), "") << row;
  EXPECT_LT(scripted.host.elapsed(), 0.5);
}

TEST_F(ErrorTrapTest, EmptyContextLeavesRowTwentyBlank) {
  scripted.program.run.context_message.clear();
  Trap(0);
  EXPECT_EQ(Trimmed(scripted.Row(20)), "");
}

TEST_F(ErrorTrapTest, AKeyEndsTheWaitAtOnce) {
  scripted.host.TypeAfter(3.0, platform::pc_key::kSpace);
  EXPECT_EQ(Trap(0), 1);
  EXPECT_LT(scripted.host.elapsed(), 3.5);
  // The key that ends the wait is also consumed, not left in the queue.
  EXPECT_EQ(scripted.machine.PendingKeys(), 0u);
}

TEST(ReportFileError, ShowsCodeAndElementAndEndsAtOnce) {
  // An odd width rounds to the right and an even one is exact: 28 characters start at column 26,
  // 26 at 27.
  const std::tuple<int, int, const char*, int> cases[] = {
      {258, 3, "ECode error: 258, Element: 3", 26},
      {2, 0, "ECode error: 2, Element: 0", 27},
  };
  for (const auto& [code, element, line, column] : cases) {
    ScriptedProgram scripted;
    OpenTitleScreen(scripted.program);
    scripted.program.access.result_code = code;
    scripted.program.failure.element_index = element;
    EXPECT_EQ(scripted.RunToEnd([](Program& p) { ReportFileError(p); }), 1);
    EXPECT_EQ(ColumnOf(scripted.Row(22), line), column);
    EXPECT_TRUE(scripted.host.tones().empty());
    // Unlike the trap, this report neither sounds tones nor waits for a key.
    EXPECT_EQ(scripted.host.elapsed(), 0.0);
  }
}

TEST(ShutDown, ClosesTheOpenBoardFileOnlyWhenThereIsOne) {
  ScriptedProgram open_file;
  open_file.program.access.file_handle = 5;
  EXPECT_EQ(open_file.RunToEnd([](Program& p) { ShutDown(p); }), 0);
  EXPECT_EQ(open_file.stub_dos.closed_handles(), std::vector<std::uint16_t>{5});
  // Zero stands for no open file, so the handle is cleared once closed.
  EXPECT_EQ(open_file.program.access.file_handle, 0);
  EXPECT_EQ(open_file.program.console.attribute(), 0x07);
  EXPECT_EQ(open_file.machine.cursor().row, 24);
  EXPECT_EQ(open_file.machine.cursor().column, 1);

  ScriptedProgram no_file;
  EXPECT_EQ(no_file.RunToEnd([](Program& p) { ShutDown(p); }), 0);
  EXPECT_TRUE(no_file.stub_dos.closed_handles().empty());
}

}  // namespace
}  // namespace veltra
