// Find first and find next of the DOS services over POSIX.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/dos_names.hpp"
#include "platform/dos_search.hpp"
#include "platform/posix/dos_attributes.hpp"
#include "platform/posix/dos_posix.hpp"

namespace veltra::platform {

namespace {

// Gathers the matches of a DOS file search in one pass and keeps them for the calls that follow.
// FindFirst resolves the spec to a host directory and a last part, describes each candidate with a
// stat, and puts those the attributes admit into a cursor handed to StartSearch with the caller's
// state. FindNext works from that state alone, so FindFirst has to come before it.
std::optional<FoundEntry> Describe(const std::string& directory, const std::string& name) {
  std::string path = directory == "/" ? "/" + name : directory + "/" + name;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;  // a dangling link
  return FoundEntry{name, HostAttributes(path, name, info)};
}

}  // namespace

DosError DosPosix::FindFirst(std::string_view spec, std::uint8_t attributes, FindState& state) {
  if (ParseDosName(spec).components.empty()) return dos_error::kFileNotFound;
  HostPath target = Resolve(spec, MustExist::kDirectory);
  if (target.error != dos_error::kNone) return target.error;
  std::size_t slash = target.path.find_last_of('/');
  // For "/a/b.txt" this gives "/a" and "b.txt"; for "/b.txt" the slash is at 0 and the substring
  // would be empty, so the root is spelled out.
  std::string directory = slash == 0 ? "/" : target.path.substr(0, slash);
  std::string pattern = target.path.substr(slash + 1);

  auto cursor = std::make_shared<SearchCursor>();
  auto consider = [&](const std::string& name) {
    // An entry removed since it was listed has no description and is skipped; the search goes on.
    std::optional<FoundEntry> entry = Describe(directory, name);
    if (entry && SearchAdmits(attributes, entry->attributes)) {
      cursor->entries.push_back(std::move(*entry));
    }
  };
  if (!HasWildcards(pattern)) {
    if (std::optional<std::string> name = FindEntry(directory, pattern)) consider(*name);
  } else {
    std::unique_ptr<DIR, DirCloser> listing(::opendir(directory.c_str()));
    if (!listing) return Fail(errno);
    while (true) {
      // readdir returns null both at the end and on an error, and only errno tells them apart; the
      // stat in consider may have left it set, so it is cleared before each read.
      errno = 0;
      const dirent* entry = ::readdir(listing.get());
      if (entry == nullptr) {
        if (errno != 0) return Fail(errno);
        break;
      }
      std::string name = entry->d_name;
      if (name != "." && name != ".." && MatchesDosPattern(pattern, name)) consider(name);
    }
  }
  return StartSearch(std::move(cursor), state);
}

DosError DosPosix::FindNext(FindState& state) {
  return ContinueSearch(state);
}

}  // namespace veltra::platform
