#include "choosing/replacement_menu.hpp"

#include <string>

#include "choosing/menu_letters.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "reports/error_trap.hpp"
#include "runtime/video.hpp"

namespace veltra {

namespace {

constexpr int kFirstMenuRow = 12;
constexpr int kLeftColumn = 15;
constexpr int kRightColumn = 45;

// The normal colour, then the foreground alone set to bright white.
void SelectPromptColour(Program& program) {
  SetColours(program.console, program.screen, kHighlightText);
  program.console.SetTextColours(15, program.screen.back_colour);
}

RunEnd CancelRun(Program& program) {
  ClearRows(program.console, 6, 23);
  program.console.Locate(12, std::nullopt);
  SetColours(program.console, program.screen, kHighlightText);
  PrintCentred(program.console, "Operation cancelled at SysOp's request");
  // Cancelled is a normal end, even if a stop cuts the pause short.
  program.outcome.settled_status = 0;
  PauseSeconds(program.machine, 2);
  return RunEnd::kCancelled;
}

}  // namespace

void PaintMenuEntry(Program& program, int index, int row, int column) {
  SettleMenuLetter(program.run, index);
  const ProtocolEntry& entry = program.run.protocol_table[static_cast<std::size_t>(index)];
  std::string text;
  if (MenuOffers(program.run, index)) {
    text = "[" + entry.letter + "] - " + entry.name;
    program.screen.accepted_letters += entry.letter;
  } else {
    text = "[ ] - (UNASSIGNED)";
  }
  WriteCells(program.machine, text, 0, row, column, program.screen.current_attribute);
}

std::optional<RunEnd> ChooseReplacement(Program& program) {
  RunState& run = program.run;
  ConsoleState& screen = program.screen;
  Console& console = program.console;

  console.Locate(8, std::nullopt);
  SetColours(program.console, program.screen, kHighlightText);
  PrintCentred(program.console, "Wildcat! version " + run.board_version_text +
                                    " -- External Protocols are " +
                                    (run.last_protocol < 11 ? "NOT " : "") + "allowed.");
  console.Locate(10, 8);
  SelectPromptColour(program);
  console.Write("Choose a replacement protocol:");

  screen.accepted_letters.clear();
  SetColours(program.console, program.screen, kHighlightText);
  for (int i = 1; i <= run.last_protocol; i += 2) {
    int row = kFirstMenuRow + (i - 1) / 2;
    PaintMenuEntry(program, i, row, kLeftColumn);
    if (i + 1 <= run.last_protocol) PaintMenuEntry(program, i + 1, row, kRightColumn);
  }

  console.Locate(23, 8);
  SelectPromptColour(program);
  console.Write("Your selection, ([ESC] to cancel): ");
  PromptKey(program.console, program.screen);
  if (screen.escape_flag) return CancelRun(program);

  program.selection.replacement_index = MenuChoice(run, screen.key_pressed);
  ClearRows(program.console, 7, 23);
  if (program.selection.replacement_index == 0) {
    console.Locate(12, std::nullopt);
    PrintCentred(program.console, "UNABLE TO FIND NEW CHOICE AMONG AVAILABLE PROTOCOLS");
    return RunEnd::kNothingChosen;
  }
  return std::nullopt;
}

}  // namespace veltra
