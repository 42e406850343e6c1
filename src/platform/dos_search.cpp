/*
 * Hands out a finished list of matches one at a time. StartSearch needs a cursor that is already
 * filled; it sorts it and stores it in the state, where ContinueSearch finds it again by its
 * dynamic type. The position lives in the cursor, so states sharing one advance together.
 */
#include "platform/dos_search.hpp"

#include <algorithm>

namespace veltra::platform {

namespace {

DosError TakeNext(SearchCursor& cursor, FindState& state) {
  if (cursor.next >= cursor.entries.size()) return dos_error::kNoMoreFiles;
  const FoundEntry& entry = cursor.entries[cursor.next++];
  state.found_name = entry.name;
  state.found_attributes = entry.attributes;
  return dos_error::kNone;
}

}  // namespace

DosError StartSearch(std::shared_ptr<SearchCursor> cursor, FindState& state) {
  if (cursor->entries.empty()) return dos_error::kFileNotFound;
  std::sort(cursor->entries.begin(), cursor->entries.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  state.cursor = cursor;
  return TakeNext(*cursor, state);
}

DosError ContinueSearch(FindState& state) {
  auto cursor = std::dynamic_pointer_cast<SearchCursor>(state.cursor);
  if (!cursor) return dos_error::kNoMoreFiles;
  return TakeNext(*cursor, state);
}

}  // namespace veltra::platform
