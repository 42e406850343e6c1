// Questions about the DOS environment: the version, counting matching entries, the current
// drive and directory, searching the PATH, and closing a handle at shutdown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.hpp"

namespace veltra {

// Search attributes: every entry but volume labels, and ordinary files only.
inline constexpr std::uint8_t kAnyEntry = 0xF7;
inline constexpr std::uint8_t kOrdinaryFiles = 0x00;

// Function codes of DirectoryOp.
inline constexpr int kGetDirectory = 1;
inline constexpr int kChangeDirectory = 2;
inline constexpr int kMakeDirectory = 3;
inline constexpr int kRemoveDirectory = 4;

// Major version x 100 + minor version (DOS 3.30 gives 330).
void DosVersion(platform::Dos& dos, int& version);

// Closes a handle; `result` is 0 or the plain DOS error code (6 for a handle that is not
// open), not a refused result (256 + code). Runs without the device-error guard.
void CloseHandle(platform::Dos& dos, std::uint16_t handle, int& result);

// The number of directory entries matching `specification` (wildcards allowed), directories,
// hidden and system entries included. A missing drive or directory gives 0; nothing else is
// reported. Runs without the device-error guard.
void CountFiles(platform::Dos& dos, std::string_view specification, int& count);

// Under the device-error guard, with result codes as the handle routines give them:
// 1 puts the current directory of `drive` (0 the current drive, 1 A) into `path`, without
//   drive letter and leading backslash ("" at the root), when `path` is not empty;
// 2 selects drive `drive` (1 A) unless it is 0, then changes to `path` unless it is empty;
// 3 makes, 4 removes the directory `path` unless it is empty.
// Any other code gives 257. In every case `drive` then receives the current drive (3 for C);
// only the low byte of `drive` is read and written.
void DirectoryOp(platform::Dos& dos, int function_code, int& drive, std::string& path, int& result);

// Looks for `name` with the search attribute, first as it stands (the current directory, or
// where a directory in the name points), then in each directory of the variable named PATH.
// Result 0 when found, with `directory` set to "" when found as it stands, else to the PATH
// directory exactly as written; 258 when not found, `directory` untouched. Empty PATH
// directories are skipped; a relative one is taken from the current directory. Any failure
// while searching one directory only moves the search on.
void FindOnPath(platform::Dos& dos, std::string_view name, std::uint8_t attribute,
                std::string& directory, int& result);

}  // namespace veltra
