/*
 * Sets up one small board and the batch choice made on it, for tests that run a pass and make its
 * file calls fail. The choice comes in two forms, as a Selection and as the keys typed into a
 * scripted run, and the two have to be changed together. The remaining helpers give the error line
 * expected of a failed run and the number of reads that come before the user file is opened.
 */
#include "mixed_board.hpp"

namespace veltra::proof {

namespace {

namespace layout = testing::board_layout;

constexpr std::uint8_t kXmodem = 2;
constexpr std::uint8_t kYmodem = 4;
constexpr std::uint8_t kZmodem = 9;

// Bytes 30-123, 135-410 and 412 on of each user record: a pattern that differs from record to
// record.
void FillUnusedBytes(testing::Board& board) {
  // Records are numbered from 1, and the count is taken here, so the users must already be added.
  for (std::size_t n = 1; n <= board.users.size(); ++n) {
    std::string filler;
    for (std::size_t i = 0; i < kMixedRecord; ++i) {
      // The values run from 1 to 251, never zero. At byte 30, record 1 gets (37 + 330) % 251 + 1 =
      // 117 and record 2 gets 154.
      filler += static_cast<char>((n * 37 + i * 11) % 251 + 1);
    }
    std::size_t start = testing::UserRecordOffset(n, kMixedRecord);
    board.users_raw.Patch(start + 30, filler.substr(30, 124 - 30));
    board.users_raw.Patch(start + 135, filler.substr(135, layout::kUserProtocol - 135));
    board.users_raw.Patch(start + layout::kUserProtocol + 1,
                          filler.substr(layout::kUserProtocol + 1));
  }
}

}  // namespace

// Ten users around the selection: DAVE's protocol is in neither of its sets, GRACE's 13 is in the
// unassigned range, ERIN's 25 is past it, and FRANK alone has a status set.
testing::Board MixedBoard() {
  testing::Board board;
  board.record_length = kMixedRecord;
  board.AddLevel(10, "Normal").AddLevel(90, "Sysop").AddLevel(5, "Twit");
  board
      .AddUser({.name = "ANN", .level = "Normal", .protocol = kXmodem})                 // 1
      .AddUser({.name = "BOB", .level = "Sysop", .protocol = kXmodem})                  // 2
      .AddUser({.name = "CAROL", .level = "Normal", .protocol = 0})                     // 3
      .AddUser({.name = "DAVE", .level = "Normal", .protocol = kYmodem})                // 4
      .AddUser({.name = "ERIN", .level = "Normal", .protocol = 25})                     // 5
      .AddUser({.status = 1, .name = "FRANK", .level = "Normal", .protocol = kXmodem})  // 6
      .AddUser({.name = "GRACE", .level = "Normal", .protocol = 13})                    // 7
      .AddUser({.name = "HEIDI", .level = "Twit", .protocol = kXmodem})                 // 8
      .AddUser({.name = "IVAN", .level = "Normal", .protocol = kXmodem})                // 9
      .AddUser({.name = "JUDY", .level = "Normal", .protocol = kXmodem});               // 10
  FillUnusedBytes(board);
  return board;
}

Selection MixedSelection() {
  Selection selection{.levels = {"Normal"}, .protocols = {0, kXmodem}, .replacement = kZmodem};
  // Version 3.50 without external protocols: every external slot is unassigned.
  for (int entry = 11; entry <= 20; ++entry) selection.unassigned.insert(entry);
  return selection;
}

void TypeMixedSelection(testing::FullRun& run) {
  run.TagInList({1});
  run.TagInList({kXmodem});
  run.Choose('z');
}

// Call it after the run, as the element index is read from the failure the run recorded.
std::string FileErrorLine(const testing::FullRun& run, int result_code) {
  return "ECode error: " + std::to_string(result_code) +
         ", Element: " + std::to_string(run.scripted.program.failure.element_index);
}

// Counts by a trial run of the same typed pass, noting the reads made just before open number
// kPassOpen. The result is -1 if that open is never reached.
int ReadsBeforeUserFile(const testing::Board& board) {
  testing::FullRun probe;
  int reads = -1;
  // Set before Run, which makes the calls; the captured locals outlive it.
  probe.faulty.BeforeNth(testing::Operation::kOpen, kPassOpen,
                         [&] { reads = probe.faulty.Calls(testing::Operation::kRead); });
  TypeMixedSelection(probe);
  probe.Run(board);
  return reads;
}

}  // namespace veltra::proof
