// The next steps of the summary that differ by host: how a file is made writable, where the
// journals can be sent instead.
#pragma once

#include <string_view>

namespace veltra {

// For a user file the system would not open for writing.
std::string_view WritableUserFileStep();
// For another board file the system refused.
std::string_view AccessRefusedStep();
// For a journal that cannot be made where it was to go.
std::string_view JournalPlaceStep();

}  // namespace veltra
