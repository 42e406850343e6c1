/*
 * Cuts DOS names into components and walks them down the host's directories, matching each one
 * against what is really there. The walk checks every level before it goes deeper and reports a
 * DOS error at the first one that fails. Guessing a drive's root repeats that walk from one
 * ancestor after another until it succeeds. Nothing is cached, so each request sees the file
 * system as it is then.
 */
#include "platform/posix/dos_paths.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/ascii.hpp"
#include "platform/dos_names.hpp"

namespace veltra::platform {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string Join(const std::string& directory, std::string_view entry) {
  std::string joined = directory;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += entry;
  return joined;
}

// "/a/b" gives "/a", and both "/a" and "/" give "/", so climbing step by step ends at "/".
std::string Parent(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// stat follows links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DosName ParseDosName(std::string_view name) {
  DosName parsed;
  if (name.size() >= 2 && ascii::IsLetter(name[0]) && name[1] == ':') {
    parsed.drive = ascii::ToUpper(name[0]);
    name.remove_prefix(2);
  }
  if (!name.empty() && IsSeparator(name.front())) {
    parsed.from_root = true;
    // "c:/games//x.dat" gives drive C, from_root set, host_absolute clear and the components
    // "games" and "x.dat": a drive letter makes even a leading / a DOS root.
    parsed.host_absolute = !parsed.drive && name.front() == '/';
  }
  std::size_t begin = 0;
  while (begin <= name.size()) {
    std::size_t end = begin;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view component = name.substr(begin, end - begin);
    if (!component.empty() && component != ".") parsed.components.emplace_back(component);
    begin = end + 1;
  }
  return parsed;
}

std::optional<std::string> FindEntry(const std::string& host_directory,
                                     std::string_view component) {
  std::string exact(component);
  if (Exists(Join(host_directory, exact))) return exact;
  std::unique_ptr<DIR, DirCloser> directory(::opendir(host_directory.c_str()));
  // A directory that cannot be listed looks the same to the caller as one without the entry.
  if (!directory) return std::nullopt;
  // Of several names that differ only in case, the first in byte order, so that every request
  // for the name reaches the same file whatever order the directory lists them in.
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (SameDosName(entry->d_name, component) && (!found || entry->d_name < *found)) {
      found = entry->d_name;
    }
  }
  return found;
}

HostPath WalkComponents(const std::string& start, const std::vector<std::string>& components,
                        MustExist must_exist, const std::string& floor) {
  HostPath walked{dos_error::kNone, start};
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    bool last = i + 1 == components.size();
    // Checked before each component but not after the last, so a caller that needs a directory
    // must test the result itself.
    if (!IsDirectory(walked.path)) return {dos_error::kPathNotFound, walked.path};
    // Tested before the last-component case, so a trailing ".." moves up even under kDirectory
    // instead of being kept as a name.
    if (component == "..") {
      if (walked.path != floor) walked.path = Parent(walked.path);
      continue;
    }
    if (last && must_exist == MustExist::kDirectory) {
      walked.path = Join(walked.path, component);
      break;
    }
    std::optional<std::string> entry = FindEntry(walked.path, component);
    if (!entry) {
      return {last ? dos_error::kFileNotFound : dos_error::kPathNotFound,
              Join(walked.path, component)};
    }
    walked.path = Join(walked.path, *entry);
  }
  return walked;
}

std::string InferDriveRoot(const std::string& current_directory,
                           const std::vector<std::string>& components) {
  // From /home/u/bbs/node1, the components "bbs" and "users.dat" give /home/u if
  // /home/u/bbs/users.dat exists. The full match is tried on all ancestors first, so a distant
  // complete match beats a near one that lacks the last component.
  for (MustExist must_exist : {MustExist::kWhole, MustExist::kDirectory}) {
    std::string candidate = current_directory.empty() ? "/" : current_directory;
    while (true) {
      if (WalkComponents(candidate, components, must_exist).error == dos_error::kNone) {
        return candidate;
      }
      if (candidate == "/") break;
      candidate = Parent(candidate);
    }
  }
  return "/";
}

std::string WithBackslashes(std::string_view host_relative) {
  std::string dos(host_relative);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

}  // namespace veltra::platform
