// Find first and find next of the DOS services over POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos_attributes.hpp"
#include "platform/dos_names.hpp"
#include "platform/dos_posix.hpp"

namespace veltra::platform {

namespace {

struct FoundEntry {
  std::string name;
  std::uint8_t attributes;
};

// The matches of one search, collected at find first; find next hands them out in turn.
struct SearchCursor : FindCursor {
  std::vector<FoundEntry> entries;
  std::size_t next = 0;
};

// stat follows links, so a link gets the attributes of what it leads to. A name that cannot be
// examined gives nullopt, and the search passes over it.
std::optional<FoundEntry> Describe(const std::string& directory, const std::string& name) {
  // The root already ends in its slash: "/" and "A.DAT" give "/A.DAT", not "//A.DAT".
  std::string path = directory == "/" ? "/" + name : directory + "/" + name;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;  // a dangling link
  return FoundEntry{name, HostAttributes(path, name, info)};
}

DosError TakeNext(SearchCursor& cursor, FindState& state) {
  if (cursor.next >= cursor.entries.size()) return dos_error::kNoMoreFiles;
  const FoundEntry& entry = cursor.entries[cursor.next++];
  state.found_name = entry.name;
  state.found_attributes = entry.attributes;
  return dos_error::kNone;
}

}  // namespace

DosError DosPosix::FindFirst(std::string_view spec, std::uint8_t attributes, FindState& state) {
  if (ParseDosName(spec).components.empty()) return dos_error::kFileNotFound;
  HostPath target = Resolve(spec, MustExist::kDirectory);
  if (target.error != dos_error::kNone) return target.error;
  std::size_t slash = target.path.find_last_of('/');
  std::string directory = slash == 0 ? "/" : target.path.substr(0, slash);
  std::string pattern = target.path.substr(slash + 1);

  auto cursor = std::make_shared<SearchCursor>();
  auto consider = [&](const std::string& name) {
    std::optional<FoundEntry> entry = Describe(directory, name);
    if (entry && SearchAdmits(attributes, entry->attributes)) {
      cursor->entries.push_back(std::move(*entry));
    }
  };
  // A plain name needs one lookup and at most one entry; only a pattern reads the whole directory.
  if (!HasWildcards(pattern)) {
    if (std::optional<std::string> name = FindEntry(directory, pattern)) consider(*name);
  } else {
    std::unique_ptr<DIR, DirCloser> listing(::opendir(directory.c_str()));
    if (!listing) return Fail(errno);
    while (true) {
      // readdir returns null both at the end and on an error, and only errno tells them apart. It
      // is cleared on every turn because the stat calls made for the previous entry may have set
      // it.
      errno = 0;
      const dirent* entry = ::readdir(listing.get());
      if (entry == nullptr) {
        if (errno != 0) return Fail(errno);
        break;
      }
      // Copied because the next readdir may overwrite the entry.
      std::string name = entry->d_name;
      if (name != "." && name != ".." && MatchesDosPattern(pattern, name)) consider(name);
    }
    // readdir promises no order, so sorting makes the results repeatable. The comparison is by
    // character code, which puts "B" before "a".
    std::sort(cursor->entries.begin(), cursor->entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  }
  if (cursor->entries.empty()) return dos_error::kFileNotFound;
  // Set only once there is a match, so a failed search leaves the caller's state untouched.
  state.cursor = cursor;
  return TakeNext(*cursor, state);
}

DosError DosPosix::FindNext(FindState& state) {
  // A state with no cursor, or with one of another kind, casts to null and reads as a finished
  // search.
  auto cursor = std::dynamic_pointer_cast<SearchCursor>(state.cursor);
  if (!cursor) return dos_error::kNoMoreFiles;
  return TakeNext(*cursor, state);
}

}  // namespace veltra::platform
