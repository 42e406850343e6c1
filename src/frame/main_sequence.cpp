/*
 * Prepares the protocol table and runs the stages of a session in order: title screen, board
 * files, then selection and update. The title screen also stores the DOS version in the run state,
 * so it is there for the stages after it. SelectAndUpdate has to end the run itself, because
 * RunMainSequence is declared as not returning.
 */
#include "frame/main_sequence.hpp"

#include "boardfiles/board_start.hpp"
#include "console/painting.hpp"
#include "dosfile/directory_services.hpp"
#include "frame/text_services.hpp"
#include "frame/version.hpp"
#include "selection/selection.hpp"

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

}  // namespace

void StartUp(Program& program) {
  RunState& run = program.run;
  run.protocol_table = {};
  // 20 is the highest index of the 21-entry table; entries 11 to 20 are still blank at this point,
  // as the built-in protocols fill 0 to 10.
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
  PaintTitleBox(program);
  DosVersion(program.dos, run.host_dos_version);
  program.console.Locate(23, 28);
  program.console.Write("DOS Version ");
  // A version of 10.00 or more keeps all its digits; the line is then one column longer.
  program.console.Write(FixedTwoDecimals(run.host_dos_version / 100.0));
  program.console.Write(" detected.");
  // The version is held as a whole number of hundredths: 500 prints as 5.00, and 300, for 3.00, is
  // the lowest value that passes this test.
  run.dos3_or_later = run.host_dos_version > 299;
}

void RunMainSequence(Program& program) {
  OpenTitleScreen(program);
  ReadBoardFiles(program);
  SelectAndUpdate(program);
}

}  // namespace veltra
