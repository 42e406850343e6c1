#include "app/main_sequence.hpp"

#include "boardfiles/board_configuration.hpp"
#include "boardfiles/security_levels.hpp"
#include "boardfiles/user_file.hpp"
#include "choosing/selection.hpp"
#include "console/keyboard.hpp"
#include "console/painting.hpp"
#include "dosfile/directory_services.hpp"
#include "journal/pass_journal.hpp"
#include "reports/error_trap.hpp"
#include "rewrite/user_file_lock.hpp"
#include "runtime/text_services.hpp"
#include "runtime/version.hpp"

namespace veltra {

namespace {

struct BuiltInProtocol {
  const char* name;
  const char* letter;
};

// Entries 0-10 of the protocol table; the index is the code stored in the user records.
constexpr BuiltInProtocol kBuiltInProtocols[11] = {
    {"UNKNOWN", "?"}, {"No default", "S"}, {"Xmodem", "X"},    {"Xmodem/CRC", "C"},
    {"Ymodem", "Y"},  {"Ymodem/G", "G"},   {"Xmodem/1K", "O"}, {"Xmodem1K/G", "F"},
    {"Kermit", "K"},  {"Zmodem", "Z"},     {"Ascii", "A"},
};

// A step's line is shown in the highlight colours while it runs and in the done colours
// after it.
void ShowStep(Program& program, int row, ColourPair colours, std::string_view text) {
  program.console.Locate(row, std::nullopt);
  SetColours(program.console, program.screen, colours);
  PrintCentred(program.console, text);
}

// The room of a centred line inside the frame.
constexpr std::size_t kMessageRoom = 76;

// The user file must be there, and open as the pass will open it, before the operator tags
// anything.
void RequireUserFile(Program& program) {
  int count = 0;
  CountFiles(program.dos, program.run.user_file_path, count);
  if (count == 0) {
    program.run.context_message = UnableToLocate(program.run.user_file_path);
    Failure failure = FailureOf(program, FailureKind::kUserFileNotFound);
    failure.dos_name = program.run.user_file_path;
    ErrorTrap(program, std::move(failure));
  }
  CheckUserFile(program);
  HoldUserFile(program);
}

// A dry run says so from its first screen on, centred on the frame's last inside row, which
// the DOS run leaves blank on every screen; the colours and the cursor stay as they were.
void MarkDryRun(Program& program) {
  if (!program.options.dry_run) return;
  const ConsoleState colours = program.screen;
  const auto cursor = program.machine.cursor();
  SetColours(program.console, program.screen, kHighlightText);
  program.console.Locate(24, std::nullopt);
  PrintCentred(program.console, kDryRunMark);
  SetColours(program.console, program.screen, colours.fore_colour, colours.back_colour);
  program.machine.cursor() = cursor;
}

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

void ReadBoardFiles(Program& program) {
  ShowStep(program, 8, kHighlightText, "Reading MAKEWILD.DAT");
  ReadBoardConfiguration(program);
  ShowStep(program, 8, kDoneText, "Reading MAKEWILD.DAT");
  SetColours(program.console, program.screen, kHighlightText);
  program.console.Locate(6, std::nullopt);
  PrintCentred(program.console, program.run.board_name);

  ShowStep(program, 10, kHighlightText, "Reading SECLEVEL.DAT");
  ReadSecurityLevels(program);
  RequireUserFile(program);
  if (program.options.take_choices && !program.options.take_choices(program)) return;
  CheckJournalCanBeMade(program);
  ShowStep(program, 10, kDoneText, "Reading SECLEVEL.DAT");
  PauseSeconds(program.machine, 1);
  ClearRows(program.console, 7, 23);
  program.console.Locate(8, std::nullopt);
  SetColours(program.console, program.screen, kHighlightText);
}

void StartUp(Program& program) {
  RunState& run = program.run;
  run.protocol_table = {};
  run.last_protocol = 20;
  for (std::size_t i = 0; i < 11; ++i) run.protocol_table[i].name = kBuiltInProtocols[i].name;
  for (std::size_t i = 0; i < 11; ++i) run.protocol_table[i].letter = kBuiltInProtocols[i].letter;
  run.protocol_table[0].tagged = true;
}

std::array<std::string, 3> BannerLines() {
  return {" VELTRA version " + std::string(ProgramVersion()) + ", for Wildcat 3.x BBS user files ",
          " a public domain utility from the Quillmoor BBS ", " by Orvelle"};
}

void OpenTitleScreen(Program& program) {
  RunState& run = program.run;
  program.screen.title_lines = BannerLines();
  PaintTitleBox(program.console, program.screen);
  MarkDryRun(program);
  DosVersion(program.dos, run.host_dos_version);
  program.console.Locate(23, 28);
  program.console.Write("DOS Version ");
  // A version of 10.00 or more keeps all its digits; the line is then one column longer.
  program.console.Write(FixedTwoDecimals(run.host_dos_version / 100.0));
  program.console.Write(" detected.");
  run.dos3_or_later = run.host_dos_version > 299;
}

RunEnd RunMainSequence(Program& program) {
  OpenTitleScreen(program);
  ReadBoardFiles(program);
  return SelectAndUpdate(program);
}

}  // namespace veltra
