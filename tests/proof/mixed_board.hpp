// A small board whose picked user records lie between records that must stay as they are, the
// keys that pick them in a scripted run, and what those keys choose.
#pragma once

#include <cstdint>
#include <string>

#include "../selection/full_run_fixture.hpp"
#include "user_records.hpp"

namespace veltra::proof {

inline constexpr std::size_t kMixedRecord = 512;

// Records 1, 3, 5, 7, 9 and 10 are picked; 2, 4, 6 and 8 are not, each for another reason. Every
// byte of a record that the board does not use holds a value of its own, so a byte written out
// of place shows.
testing::Board MixedBoard();

// Normal tagged; UNKNOWN (tagged from the start) and Xmodem; Zmodem as the replacement.
Selection MixedSelection();
void TypeMixedSelection(testing::FullRun& run);

// The line ReportFileError leaves on row 22.
std::string FileErrorLine(const testing::FullRun& run, int result_code);

// The open that starts the pass: the two board files and the look at the user file before
// the lists come first.
inline constexpr int kPassOpen = 4;

// The reads the program makes before the pass opens the user file, found by a run without
// faults.
int ReadsBeforeUserFile(const testing::Board& board);

}  // namespace veltra::proof
