// ALLUSERS.DAT made of the fuzzer's bytes, header and records, on a sound board; a whole run
// tags levels and protocols, chooses Zmodem and makes the pass. Whatever the bytes, the run
// may change only protocol bytes of complete user records, to the chosen code, and never
// the file's length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_folder.hpp"
#include "pass_board.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"

namespace {

using veltra::fuzz::Fail;
namespace layout = veltra::testkit::board_layout;

// Writes the board's configuration and levels once; the user file is rewritten per input.
const veltra::fuzz::ProcessFolder& BoardFolder() {
  static const veltra::fuzz::ProcessFolder& folder = []() -> const veltra::fuzz::ProcessFolder& {
    const veltra::fuzz::ProcessFolder& shared = veltra::fuzz::SharedFolder();
    veltra::fuzz::PassBoard().WriteTo(shared.path());
    return shared;
  }();
  return folder;
}

// The record length the program takes from a header: bytes 12-13, blanks where the file is
// shorter, and 256 for a value beyond 32767.
std::size_t HeaderRecordLength(std::string_view file) {
  auto at = [&](std::size_t i) {
    return static_cast<std::uint8_t>(i < file.size() ? file[i] : ' ');
  };
  std::size_t length =
      at(layout::kHeaderRecordLength) | std::size_t{at(layout::kHeaderRecordLength + 1)} << 8;
  return length > 32767 ? 256 : length;
}

void CheckOnlyProtocolBytesChanged(std::string_view before, std::string_view after,
                                   std::uint8_t code) {
  if (after.size() != before.size()) Fail("user file changed length");
  std::size_t length = HeaderRecordLength(before);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (length <= layout::kUserProtocol) Fail("a file with too short records was changed");
    std::size_t record = i / length;
    if (record == 0) Fail("header changed");
    if (i % length != layout::kUserProtocol) Fail("a byte other than a protocol byte changed");
    if ((record + 1) * length > before.size()) Fail("a partial last record changed");
    if (static_cast<std::uint8_t>(after[i]) != code) Fail("protocol byte not the chosen code");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const veltra::fuzz::ProcessFolder& folder = BoardFolder();
  std::string_view before(reinterpret_cast<const char*>(data), size);
  folder.WriteFile("ALLUSERS.DAT", before);

  veltra::testkit::BoardRun run(folder.path());
  run.TagInList({1, 2, 7});  // New User, Normal, Archive
  run.TagInList({2, 4, 9});  // besides UNKNOWN, tagged from the start
  run.Choose('Z');
  int status = run.Run();
  if (status != 0 && status != 1) Fail("run ended neither normally nor after a report");
  if (run.access().file_handle != 0) Fail("user file left open");

  std::string after = veltra::testkit::ReadFileBytes(folder.path() / "ALLUSERS.DAT");
  CheckOnlyProtocolBytesChanged(
      before, after, static_cast<std::uint8_t>(run.program().selection.replacement_index));
  return 0;
}
