// Whole files as bytes, for writing boards and judging what a run left in them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace veltra::testkit {

// Reads a whole file as bytes (empty when it cannot be read).
std::string ReadFileBytes(const std::filesystem::path& file);

// The bytes of every file directly in `folder`, by file name.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder);

// Replaces the file by `bytes`; throws std::runtime_error when it cannot.
void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace veltra::testkit
