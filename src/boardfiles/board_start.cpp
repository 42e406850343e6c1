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

// The room of a centred line inside the frame.
constexpr std::size_t kMessageRoom = 76;

}  // namespace

std::string UnableToLocate(std::string_view path) {
  constexpr std::string_view kStart = "Unable to locate ";
  constexpr std::string_view kCut = "...";
  std::string message = std::string(kStart) + std::string(path);
  if (message.size() <= kMessageRoom) return message;
  // The end of the path names the file: the folders give way from the left.
  std::size_t kept = kMessageRoom - kStart.size() - kCut.size();
  return std::string(kStart) + std::string(kCut) + std::string(path.substr(path.size() - kept));
}

namespace {

// The user file must be there, and open as the pass will open it, before the operator tags
// anything.
void RequireUserFile(Program& program) {
  int count = 0;
  CountFiles(program.dos, program.run.user_file_path, count);
  if (count == 0) {
    program.run.context_message = UnableToLocate(program.run.user_file_path);
    ErrorTrap(program);
  }
  CheckUserFile(program);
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
