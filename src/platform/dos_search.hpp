// The matches of one find-first search, as the DOS services of every host keep them between
// find first and find next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.hpp"

namespace veltra::platform {

struct FoundEntry {
  std::string name;
  std::uint8_t attributes;
};

// Collected at find first, in name order; find next hands them out in turn.
struct SearchCursor : FindCursor {
  std::vector<FoundEntry> entries;
  std::size_t next = 0;
};

// Sorts the entries, keeps the cursor in the search state and gives the first entry, or
// kFileNotFound when there is none.
DosError StartSearch(std::shared_ptr<SearchCursor> cursor, FindState& state);

// The next entry of the search in the state, or kNoMoreFiles.
DosError ContinueSearch(FindState& state);

}  // namespace veltra::platform
