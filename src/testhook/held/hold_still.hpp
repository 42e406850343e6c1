// How the test build holds still at an armed record, one file per host.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltra {

struct Program;

// Returns once the test has let the program go on. A stop that came while it was held is
// taken at the host's next look for stops: the hold lasts until every host's stop clock has
// moved on, so that look does not wait for a later tick.
void HoldStill(Program& program, std::string_view phase, std::int64_t record);

}  // namespace veltra
