// A sample board of any size with a seeded mix of users: the demo, the benchmarks and the
// tests that want a board that looks lived in.
#pragma once

#include <cstdint>

#include "testkit/boards/board_builder.hpp"

namespace veltra::testkit {

struct SampleOptions {
  std::int64_t users = 200;
  std::uint64_t seed = 1;
  std::uint16_t record_length = 512;
};

// Eight levels (one number above 9999), external protocols in some slots and not in others,
// and users whose protocol codes cover the built-in ones, the external slots, assigned or not,
// and unknown codes above 20; a few records are deleted or name a level the board lacks.
// The same options always give the same board.
Board SampleBoard(const SampleOptions& options);

}  // namespace veltra::testkit
