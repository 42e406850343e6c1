// The directories of the PATH variable and the names built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_system.hpp"

namespace veltra {

// The directories of a PATH value, split as the host system writes it: on ':' for POSIX, on
// ';' for Windows. A colon right after a single letter at the start of a directory and before
// a backslash belongs to a DOS drive (C:\WILDCAT) and does not split. Empty directories are
// left out; each is kept exactly as written otherwise, blanks included.
std::vector<std::string> SplitSearchPath(
    std::string_view path_value, char separator = platform::host_system::kSearchPathSeparator);

// Whether a directory is written the DOS way: with a drive letter or from the root with \.
bool IsDosStyleDirectory(std::string_view directory);

// The directory, a separator unless it already ends with one, and the name. The separator is
// \ for a DOS-style directory and / for a host one.
std::string JoinDirectory(std::string_view directory, std::string_view name);

}  // namespace veltra
