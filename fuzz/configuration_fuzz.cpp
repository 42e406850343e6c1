// MAKEWILD.DAT made of the fuzzer's bytes, read by the configuration reader. Besides the
// sanitizers, a read that comes back must leave a run state the later stages can rely on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boardfiles/board_configuration.hpp"
#include "fuzz_folder.hpp"

namespace {

using veltra::fuzz::Fail;

void CheckProtocolTable(const veltra::RunState& run) {
  if (run.last_protocol != 10 && run.last_protocol != 20) Fail("last_protocol out of range");
  for (int k = 11; k <= 20; ++k) {
    const veltra::ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(k)];
    if (entry.name.size() > 12) Fail("external protocol name longer than its field");
    if (entry.letter.empty()) continue;  // left as StartUp made it: externals not read
    if (entry.letter.size() != 1) Fail("protocol letter not one character");
    char letter = entry.letter[0];
    bool offered = veltra::MenuOffersLetter(letter);
    if (letter != ' ' && !offered) Fail("external protocol letter the menu cannot offer");
    if (letter == ' ' && !entry.name.empty()) Fail("unassigned slot keeps a name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltra::testkit::BoardRun run(veltra::fuzz::SharedFolder().path());
  veltra::fuzz::RunReaderOn(run, "MAKEWILD.DAT", data, size, veltra::ReadBoardConfiguration);
  const veltra::Program& program = run.scripted.program;
  if (program.run.board_name.size() > 30) Fail("board name longer than its field");
  if (!program.run.user_file_path.empty() &&
      !std::string_view(program.run.user_file_path).ends_with("ALLUSERS.DAT")) {
    Fail("user-file path without the file name");
  }
  CheckProtocolTable(program.run);
  return 0;
}
