// The lines of a listing that --journals (or --list) writes for scripts, each split at its
// tabs into its fields.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltra::testkit {

inline std::vector<std::vector<std::string>> TabSeparatedLines(std::string_view text) {
  std::vector<std::vector<std::string>> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.emplace_back(line.substr(from, tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

}  // namespace veltra::testkit
