/*
 * Answers questions about drives, directories and the search path through DOS requests.
 * DirectoryOp and FindOnPath each hold one guard for the whole call, so a device error becomes a
 * result code; the other routines use the plain DOS answer. FindOnPath tries the name itself
 * first, then walks the split PATH value, and stops at the first match.
 */
#include "dosfile/directory_services.hpp"

#include <optional>

#include "dosfile/device_error_guard.hpp"
#include "dosfile/handle_io.hpp"
#include "dosfile/search_path.hpp"

namespace veltra {

namespace {

constexpr std::string_view kPathVariable = "PATH=";
constexpr int kNotFound = RefusedResult(platform::dos_error::kFileNotFound);

// The value of the variable named exactly PATH; MYPATH= and the like are other variables.
std::optional<std::string> SearchPathValue(platform::Dos& dos) {
  for (const std::string& entry : dos.Environment()) {
    if (entry.compare(0, kPathVariable.size(), kPathVariable) == 0) {
      return entry.substr(kPathVariable.size());
    }
  }
  return std::nullopt;
}

bool Found(platform::Dos& dos, DeviceErrorGuard& guard, std::string_view name,
           std::uint8_t attribute) {
  // One guard serves the whole search, so a device error left from an earlier directory would make
  // a later match look like a failure.
  guard.ClearRecorded();
  platform::FindState state;
  return guard.ResultOf(dos.FindFirst(name, attribute, state)) == 0;
}

}  // namespace

void DosVersion(platform::Dos& dos, int& version) {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  dos.Version(major, minor);
  version = major * 100 + minor;
}

void CloseHandle(platform::Dos& dos, std::uint16_t handle, int& result) {
  result = dos.Close(handle);
}

void CountFiles(platform::Dos& dos, std::string_view specification, int& count) {
  specification = WithoutNul(specification);
  platform::FindState state;
  count = 0;
  // A successful FindFirst already holds the first match, which is why the loop counts before it
  // asks for the next.
  if (dos.FindFirst(specification, kAnyEntry, state) != platform::dos_error::kNone) return;
  do {
    ++count;
  } while (dos.FindNext(state) == platform::dos_error::kNone);
}

void DirectoryOp(platform::Dos& dos, int function_code, int& drive, std::string& path,
                 int& result) {
  DeviceErrorGuard guard(dos);
  std::uint8_t drive_number = static_cast<std::uint8_t>(drive & 0xFF);
  result = 0;
  // Keeps the first failure. The DOS call is an argument and has already run by the time this is
  // entered, so a step that depends on an earlier one must test result itself.
  auto request = [&](platform::DosError error) {
    if (result == 0) result = guard.ResultOf(error);
  };
  switch (function_code) {
    case kGetDirectory:
      if (!path.empty()) {
        std::string current;
        // The answer goes into a local string, so path keeps its text when DOS refuses the
        // request.
        platform::DosError error = dos.CurrentDirectory(drive_number, current);
        request(error);
        if (error == platform::dos_error::kNone) path = current;
      }
      break;
    case kChangeDirectory:
      // Drives count from 1 here but from 0 in SelectDrive: drive 3 selects 2. When the directory
      // change below fails, the newly selected drive stays current.
      if (drive_number != 0) request(dos.SelectDrive(static_cast<std::uint8_t>(drive_number - 1)));
      if (result == 0 && !path.empty()) request(dos.ChangeDirectory(WithoutNul(path)));
      break;
    case kMakeDirectory:
      if (!path.empty()) request(dos.MakeDirectory(WithoutNul(path)));
      break;
    case kRemoveDirectory:
      if (!path.empty()) request(dos.RemoveDirectory(WithoutNul(path)));
      break;
    default:
      request(platform::dos_error::kInvalidFunction);
      break;
  }
  // Done after failures as well. With C current, CurrentDrive gives 2, so a drive value of 0x0100
  // becomes 0x0103.
  drive = (drive & ~0xFF) | (dos.CurrentDrive() + 1);
}

void FindOnPath(platform::Dos& dos, std::string_view name, std::uint8_t attribute,
                std::string& directory, int& result) {
  DeviceErrorGuard guard(dos);
  name = WithoutNul(name);
  // Set beforehand, this covers an empty name, an environment without PATH and a search that runs
  // out of directories.
  result = kNotFound;
  if (name.empty()) return;
  if (Found(dos, guard, name, attribute)) {
    directory.clear();
    result = 0;
    return;
  }
  std::optional<std::string> path_value = SearchPathValue(dos);
  if (!path_value) return;
  for (const std::string& candidate_directory : SplitSearchPath(*path_value)) {
    if (Found(dos, guard, JoinDirectory(candidate_directory, name), attribute)) {
      directory = candidate_directory;
      result = 0;
      return;
    }
  }
}

}  // namespace veltra
