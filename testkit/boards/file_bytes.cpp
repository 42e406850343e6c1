/*
 * Moves whole files between disk and memory in binary mode, so no newline translation alters a
 * byte.
 */
#include "testkit/boards/file_bytes.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace veltra::testkit {

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check has to follow it to notice a write that
  // fails only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::map<std::string, std::string> FolderBytes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // Keys are sorted by name, so the directory's own order does not affect comparing two results.
    files[entry.path().filename().string()] = ReadFileBytes(entry.path());
  }
  return files;
}

}  // namespace veltra::testkit
