// An interactive dry run shows the DOS run's screens, cell for cell, with two differences: its
// mark on the frame's last inside row from the first screen on, and the completion line's
// "would be updated".
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/main_sequence.hpp"
#include "testkit/board_run.hpp"
#include "testkit/checks/mixed_board.hpp"

namespace veltra {
namespace {

using testkit::BoardRun;
using testkit::MixedBoard;
using testkit::TypeMixedSelection;

constexpr std::size_t kPageBytes = 80 * 25 * 2;
using Page = std::array<std::uint8_t, kPageBytes>;

// Every screen the run showed, as a terminal would have shown it.
std::vector<Page> ScreensOf(bool dry_run) {
  BoardRun run;
  run.program().options.dry_run = dry_run;
  std::vector<Page> screens;
  run.scripted.host.OnPresent([&screens](const platform::Machine& machine) {
    Page page;
    std::copy_n(machine.video().begin(), kPageBytes, page.begin());
    screens.push_back(page);
  });
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(MixedBoard()), 0);
  return screens;
}

std::string RowText(const Page& page, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) {
    text += static_cast<char>(page[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)]);
  }
  return text;
}

TEST(DryRunScreens, MarkTheRunFromTheFirstScreenAndChangeNoOtherCell) {
  std::vector<Page> real = ScreensOf(false);
  std::vector<Page> dry = ScreensOf(true);
  ASSERT_EQ(dry.size(), real.size());
  ASSERT_GT(real.size(), 3u);
  const std::size_t mark_column = 40 - kDryRunMark.size() / 2;  // as PrintCentred places it
  for (std::size_t screen = 0; screen < real.size(); ++screen) {
    // The DOS run leaves the row blank inside the frame on every screen.
    EXPECT_EQ(RowText(real[screen], 24), "\xBA" + std::string(77, ' ') + "\xBA ") << screen;
    EXPECT_EQ(RowText(dry[screen], 24).substr(mark_column - 1, kDryRunMark.size()), kDryRunMark)
        << screen;
    for (int row = 1; row <= 25; ++row) {
      bool completion =
          RowText(real[screen], row).find("Operation is complete") != std::string::npos;
      if (row == 24 || completion) continue;
      for (int column = 1; column <= 80; ++column) {
        std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
        EXPECT_EQ(dry[screen][at], real[screen][at]) << screen << ": " << row << "," << column;
        EXPECT_EQ(dry[screen][at + 1], real[screen][at + 1])
            << screen << ": attribute " << row << "," << column;
      }
    }
    // Beside the mark, row 24 is the DOS run's, attributes included.
    for (int column = 1; column <= 80; ++column) {
      if (column >= static_cast<int>(mark_column) &&
          column < static_cast<int>(mark_column + kDryRunMark.size())) {
        continue;
      }
      std::size_t at = static_cast<std::size_t>((23 * 80 + column - 1) * 2);
      EXPECT_EQ(dry[screen][at], real[screen][at]) << screen << ": 24," << column;
      EXPECT_EQ(dry[screen][at + 1], real[screen][at + 1]) << screen << ": 24," << column;
    }
  }
  EXPECT_EQ(RowText(dry.back(), 12).find("Dry run is complete - 6 user records would be updated."),
            RowText(dry.back(), 12).find_first_not_of(' ', 1));
}

}  // namespace
}  // namespace veltra
