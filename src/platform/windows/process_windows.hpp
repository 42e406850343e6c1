// What the Windows host files read of the process the same way: its environment block and the
// full form of a path against its current directories.
#pragma once

#include <string>
#include <vector>

namespace veltra::platform {

// The environment's "NAME=value" entries as the system holds them, without the entries such as
// "=C:=C:\BBS" that hold the shell's per-drive directories.
std::vector<std::wstring> WideEnvironment();

// The path made full by GetFullPathNameW; an empty string when that fails.
std::wstring FullWidePath(const std::wstring& path);

}  // namespace veltra::platform
