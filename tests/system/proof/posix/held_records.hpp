// The records where a test holds the test build's pass (or undo) still to act on it: instead
// of a moment the test hopes the program is in, the edges of each part of the pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veltra::proof {

// Ascending and without repeats: the first record; the first picked record and the one after
// it; the last record of the pass's first window over 512-byte records and the first of the
// next; the middle picked record; the last picked record; the last record; and `random` more
// drawn from a seed that `seed_note` tells (for the test's output), so that a failure can be
// run again.
std::vector<std::int64_t> RecordsToHoldAt(const std::vector<std::int64_t>& picked,
                                          std::int64_t records, int random, std::string& seed_note);

// How many of the picked records come before `record`.
std::int64_t PickedBefore(const std::vector<std::int64_t>& picked, std::int64_t record);

// The last picked record before `record`; 0 when there is none.
std::int64_t LastPickedBefore(const std::vector<std::int64_t>& picked, std::int64_t record);

}  // namespace veltra::proof
