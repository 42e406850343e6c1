// The user's state folder, where the program keeps its journals, as a test gives it to a run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace veltra::testkit {

// The environment that makes `state` the state folder of a run on this host
// (XDG_STATE_HOME on POSIX, LOCALAPPDATA on Windows).
std::vector<std::string> StateFolderEnvironment(const std::filesystem::path& state);

// The folder of the journals in the state folder.
inline std::filesystem::path JournalFolderIn(const std::filesystem::path& state) {
  return state / "veltra";
}

}  // namespace veltra::testkit
