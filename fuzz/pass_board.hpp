// The board the update-pass target runs on: its configuration and security levels stay the
// same for every input, the user file is the fuzzer's. The seeds' user files come from it
// too, so that their level names are ones the run can tag.
#pragma once

#include <cstdint>

#include "testkit/boards/board_sample.hpp"

namespace veltra::fuzz {

inline testkit::Board PassBoard(std::int64_t users = 0, std::uint16_t record_length = 512,
                                std::uint64_t seed = 1) {
  return testkit::SampleBoard({.users = users, .seed = seed, .record_length = record_length});
}

}  // namespace veltra::fuzz
