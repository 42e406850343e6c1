// SECLEVEL.DAT made of the fuzzer's bytes, read by the security-level reader: the list it
// leaves must be what the tag list can show.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boardfiles/security_levels.hpp"
#include "fuzz_folder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using veltra::fuzz::Fail;
  veltra::testkit::BoardRun run(veltra::fuzz::SharedFolder().path());
  veltra::fuzz::RunReaderOn(run, "SECLEVEL.DAT", data, size, veltra::ReadSecurityLevels);
  const veltra::Program& program = run.scripted.program;
  const veltra::RunState& state = program.run;
  if (state.last_level < -1 || state.last_level > 99) Fail("last_level out of range");
  // Each record of 587 bytes or more is a level, up to 100 of them.
  int whole = static_cast<int>(size / 592) + (size % 592 >= 587 ? 1 : 0);
  if (state.last_level + 1 != (whole > 100 ? 100 : whole)) Fail("levels miscounted");
  for (int e = 0; e <= state.last_level; ++e) {
    const std::string& line = state.level_list[static_cast<std::size_t>(e)];
    // "( )-", then the name and blanks to 14 characters; 13 when the name is empty.
    if (line.size() < 13 || line.size() > 14 || !line.starts_with("( )-")) {
      Fail("level line not of its form");
    }
  }
  return 0;
}
