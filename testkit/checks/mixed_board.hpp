// A small board whose picked user records lie between records that must stay as they are, the
// keys that pick them in a scripted run, and what those keys choose.
#pragma once

#include <cstdint>
#include <string>

#include "testkit/board_run.hpp"
#include "testkit/checks/user_records.hpp"

namespace veltra::testkit {

inline constexpr std::size_t kMixedRecord = 512;
inline constexpr std::int64_t kMixedUsers = 16;

// Where record n's protocol byte is in the mixed board's user file.
inline std::size_t MixedProtocolAt(std::int64_t record) {
  return static_cast<std::size_t>(
             UserRecordOffset(static_cast<std::uint64_t>(record), kMixedRecord)) +
         board_layout::kUserProtocol;
}

// Records 1, 3, 5, 7, 9 and 10 are picked; 2, 4, 6, 8 and 11 to 16 are not, each for another
// reason (a level of another name, of another case or with a trailing blank, a record deleted,
// a name or a level missing, a protocol not tagged). Every byte of a record that the board does
// not use holds a value of its own, so a byte written out of place shows.
Board MixedBoard();

// Normal tagged; UNKNOWN (tagged from the start) and Xmodem; Zmodem as the replacement.
Selection MixedSelection();
void TypeMixedSelection(BoardRun& run);

// The line ReportFileError leaves on row 22.
std::string FileErrorLine(const BoardRun& run, int result_code);

// The open that starts the pass: the two board files and the look at the user file before
// the lists come first.
inline constexpr int kPassOpen = 4;

// The calls of `counted` the program makes, on the board and with the mixed selection, before
// the n-th call of an operation, found by a run without faults with the pass's windows of
// that size (0: the pass's own).
int CallsBefore(const Board& board, Operation counted, Operation operation, int n,
                std::size_t pass_window_bytes = 0);
inline int ReadsBefore(const Board& board, Operation operation, int n) {
  return CallsBefore(board, Operation::kRead, operation, n);
}

// The reads before the pass opens the user file.
inline int ReadsBeforeUserFile(const Board& board) {
  return ReadsBefore(board, Operation::kOpen, kPassOpen);
}

}  // namespace veltra::testkit
