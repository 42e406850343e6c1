// Mapping the names the program gives DOS onto host paths.
//
// Both \ and / separate. A name with a drive letter and a separator after it (such as
// C:\WILDCAT\ALLUSERS.DAT) or one that begins with \ starts at the
// root of a drive; a name that begins with / is a host path and is taken as it is; any other
// name starts at the current directory of its drive. Each component is looked up exactly and,
// failing that, with the case of its letters ignored, so ALLUSERS.DAT finds allusers.dat.
#pragma once

#include <dirent.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"

namespace veltra::platform {

// A name cut into its parts; the components are as written, empty ones and "." dropped.
struct DosName {
  std::optional<char> drive;   // upper-case letter, when the name has one
  bool from_root = false;      // begins (after any drive) with a separator
  bool host_absolute = false;  // begins with / and has no drive: a host path
  std::vector<std::string> components;
};

DosName ParseDosName(std::string_view name);

// The entry of a host directory that a component names: the exact name when it exists,
// else the first entry equal to it with the case ignored.
std::optional<std::string> FindEntry(const std::string& host_directory, std::string_view component);

// How much of a name must exist to walk it.
enum class MustExist {
  kWhole,      // every component: a name to open, to change to or to remove
  kDirectory,  // all but the last, which is kept as written: a name to make, a find pattern
};

struct HostPath {
  DosError error = dos_error::kNone;  // kPathNotFound or kFileNotFound when the walk fails
  std::string path;                   // the host path walked to
};

// Whether a host path names a directory (through links).
bool IsDirectory(const std::string& path);

// Closes a directory listing opened with opendir.
struct DirCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Walks components from a host directory. ".." goes up one level, never above `floor` (the
// host directory of the drive's root), as on DOS nothing lies above a drive's root.
HostPath WalkComponents(const std::string& start, const std::vector<std::string>& components,
                        MustExist must_exist, const std::string& floor = "/");

// The host directory that stands for the root of a drive when none is configured: the
// nearest ancestor of `current_directory` (itself included) under which the components exist
// in full, else the nearest under which all but the last exist, else "/".
std::string InferDriveRoot(const std::string& current_directory,
                           const std::vector<std::string>& components);

// A host path with a DOS-style name: "a/b" gives "a\b".
std::string WithBackslashes(std::string_view host_relative);

}  // namespace veltra::platform
