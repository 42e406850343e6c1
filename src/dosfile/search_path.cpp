/*
 * Cuts a PATH value into directories and builds a file name from one of them, choosing the
 * separator by how the directory is written.
 */
#include "dosfile/search_path.hpp"

#include "platform/ascii.hpp"

namespace veltra {

namespace {

bool HasDrive(std::string_view directory) {
  return directory.size() >= 2 && ascii::IsLetter(directory[0]) && directory[1] == ':';
}

}  // namespace

std::vector<std::string> SplitSearchPath(std::string_view path_value, char separator) {
  std::vector<std::string> directories;
  std::size_t begin = 0;
  // begin may equal the size: that pass finds an empty rest, adds nothing and moves begin past the
  // end, which stops the loop.
  while (begin <= path_value.size()) {
    std::size_t search_from = begin;
    if (path_value.size() - begin >= 3 && ascii::IsLetter(path_value[begin]) &&
        path_value[begin + 1] == ':' && path_value[begin + 2] == '\\') {
      // Searching from the backslash steps over the drive's colon: "C:\A:/b" split on ':' gives
      // "C:\A" and "/b".
      search_from = begin + 2;
    }
    std::size_t end = path_value.find(separator, search_from);
    if (end == std::string_view::npos) end = path_value.size();
    if (end > begin) directories.emplace_back(path_value.substr(begin, end - begin));
    begin = end + 1;
  }
  return directories;
}

bool IsDosStyleDirectory(std::string_view directory) {
  return HasDrive(directory) || (!directory.empty() && directory.front() == '\\');
}

std::string JoinDirectory(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  // Without this an empty directory would turn a relative name into "/name".
  if (joined.empty()) return std::string(name);
  bool ends_with_separator = !joined.empty() && (joined.back() == '\\' || joined.back() == '/');
  if (!ends_with_separator) joined += IsDosStyleDirectory(directory) ? '\\' : '/';
  joined += name;
  return joined;
}

}  // namespace veltra
