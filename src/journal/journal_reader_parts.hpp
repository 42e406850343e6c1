// What the journal reader's files share inside: the refusal they throw and the rules every
// entry is held to, whatever its version.
#pragma once

#include <cstdint>
#include <string>

#include "journal/journal_format.hpp"

namespace veltra::journal::reading {

// Thrown inside the reader, caught at its public calls: why the journal is refused.
struct Refused {
  std::string problem;
};

// A sound entry may still name a byte no run writes: the header, a record beyond any user
// file, or a byte other than a record's protocol byte. `sequence` counts entries from 1.
void RefuseImplausible(const ByteChange& change, std::int64_t record_length, std::int64_t sequence);

[[noreturn]] void DamagedAt(std::int64_t at);

}  // namespace veltra::journal::reading
