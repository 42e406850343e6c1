/*
 * Builds a small board of near misses around one plain kind of user, together with the matching
 * selection, both as a value and as input to a scripted run. A probe run over such a board tells
 * how many calls of one kind come before a chosen operation.
 */
#include "testkit/checks/mixed_board.hpp"

namespace veltra::testkit {

namespace {

namespace layout = board_layout;

constexpr std::uint8_t kXmodem = 2;
constexpr std::uint8_t kYmodem = 4;
constexpr std::uint8_t kZmodem = 9;

// Bytes 30-123, 135-410 and 412 on of each user record: a pattern that differs from record to
// record.
void FillUnusedBytes(Board& board) {
  // Counts from 1 because record 0 is the header.
  for (std::size_t n = 1; n <= board.users.size(); ++n) {
    std::string filler;
    for (std::size_t i = 0; i < kMixedRecord; ++i) {
      // Values run from 1 to 251, so filler never looks like the zero bytes of the layout. Record
      // 1 has (37 + 330) % 251 + 1 = 117 at byte 30, where record 2 has 154.
      filler += static_cast<char>((n * 37 + i * 11) % 251 + 1);
    }
    std::size_t start = UserRecordOffset(n, kMixedRecord);
    // The gaps follow from the fields: the name ends at 4 + 1 + 25 = 30 and the level at 124 + 1 +
    // 10 = 135. Patching over a field would destroy the user's data, since patches are applied
    // last.
    board.users_raw.Patch(start + 30, filler.substr(30, 124 - 30));
    board.users_raw.Patch(start + 135, filler.substr(135, layout::kUserProtocol - 135));
    board.users_raw.Patch(start + layout::kUserProtocol + 1,
                          filler.substr(layout::kUserProtocol + 1));
  }
}

}  // namespace

Board MixedBoard() {
  Board board;
  board.record_length = kMixedRecord;
  board.AddLevel(10, "Normal").AddLevel(90, "Sysop").AddLevel(5, "Twit");
  // The numbers on the right are record numbers, so inserting a user shifts those after it.
  // Records 1, 9 and 10 are the plain case, active Normal users with kXmodem. The others depart
  // from it in one point, such as status, protocol, an empty name, or a level differing only in
  // case or a trailing space.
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
      .AddUser({.name = "JUDY", .level = "Normal", .protocol = kXmodem})                // 10
      .AddUser({.status = -1, .name = "GONE", .level = "Normal", .protocol = kXmodem})  // 11
      .AddUser({.name = "", .level = "Normal", .protocol = kXmodem})                    // 12
      .AddUser({.name = "NOLEVEL", .level = "", .protocol = kXmodem})                   // 13
      .AddUser({.name = "KEN", .level = "NORMAL", .protocol = kXmodem})                 // 14
      .AddUser({.name = "LEO", .level = "Normal ", .protocol = kXmodem})                // 15
      .AddUser({.name = "MIA", .level = "Normal", .protocol = kZmodem});                // 16
  // Must follow the last AddUser, as only users already on the board get filler.
  FillUnusedBytes(board);
  return board;
}

Selection MixedSelection() {
  return SelectionWithoutExternals({"Normal"}, {0, kXmodem}, kZmodem);
}

void TypeMixedSelection(BoardRun& run) {
  run.TagInList({1});
  run.TagInList({kXmodem});
  run.Choose('z');
}

std::string FileErrorLine(const BoardRun& run, int result_code) {
  return "ECode error: " + std::to_string(result_code) +
         ", Element: " + std::to_string(run.scripted.program.failure.element_index);
}

// Makes a complete run on a BoardRun of its own and returns the count of `counted` calls noted
// just before the n-th `operation`, or -1 when the run never gets that far.
int CallsBefore(const Board& board, Operation counted, Operation operation, int n,
                std::size_t pass_window_bytes) {
  BoardRun probe;
  probe.program().options.pass_window_bytes = pass_window_bytes;
  int calls = -1;
  // The hook has to be in place before Run; it writes to the local `calls`, which outlives the
  // run.
  probe.faulty.BeforeNth(operation, n, [&] { calls = probe.faulty.Calls(counted); });
  TypeMixedSelection(probe);
  probe.Run(board);
  return calls;
}

}  // namespace veltra::testkit
