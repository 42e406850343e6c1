#include "boardfiles/board_start.hpp"

#include "boardfiles/board_configuration.hpp"
#include "boardfiles/security_levels.hpp"
#include "boardfiles/user_file.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "dosfile/directory_services.hpp"
#include "errors/error_trap.hpp"

namespace veltra {

namespace {

// A step's line is shown in the highlight colours while it runs and in the done colours
// after it.
void ShowStep(Program& program, int row, ColourPair colours, std::string_view text) {
  program.console.Locate(row, std::nullopt);
  SetColours(program, colours);
  PrintCentred(program, text);
}

void RequireUserFile(Program& program) {
  int count = 0;
  CountFiles(program.dos, program.run.user_file_path, count);
  if (count == 0) {
    program.run.context_message = "Unable to locate " + program.run.user_file_path;
    ErrorTrap(program);
  }
  RequireRegularUserFile(program);
}

}  // namespace

void ReadBoardFiles(Program& program) {
  ShowStep(program, 8, kHighlightText, "Reading MAKEWILD.DAT");
  ReadBoardConfiguration(program);
  ShowStep(program, 8, kDoneText, "Reading MAKEWILD.DAT");
  SetColours(program, kHighlightText);
  program.console.Locate(6, std::nullopt);
  PrintCentred(program, program.run.board_name);

  ShowStep(program, 10, kHighlightText, "Reading SECLEVEL.DAT");
  ReadSecurityLevels(program);
  RequireUserFile(program);
  ShowStep(program, 10, kDoneText, "Reading SECLEVEL.DAT");
  PauseSeconds(program, 1);
  ClearRows(program, 7, 23);
  program.console.Locate(8, std::nullopt);
  SetColours(program, kHighlightText);
}

}  // namespace veltra
