// The path of a file open on a descriptor, as the host knows it now: the real spelling of
// every part and no symbolic links. Two forms, one chosen by the build.
#pragma once

#include <string>

namespace veltra::platform {

// `opened_as` is the host path the file was opened by, for a host that cannot ask the
// descriptor; empty when no name leads to the open file any more.
std::string OpenedFilePath(int fd, const std::string& opened_as);

// The real path of `path` when it leads to the file open on `fd`; empty otherwise.
std::string RealPathIfOpenFile(int fd, const std::string& path);

}  // namespace veltra::platform
