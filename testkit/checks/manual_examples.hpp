// The examples of a manual page as the page prints them, for tests that run them: each block
// of EXAMPLES (between .EX and .EE) with the line of prose before it.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace veltra::testkit {

struct ManualExample {
  std::string said;      // the manual's line before the block
  std::string commands;  // the block's lines, as printed
};

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The roff of a line as the page prints it: \- a minus, \e a backslash, \% nothing.
inline std::string PrintedRoff(std::string line) {
  line = Replaced(line, "\\-", "-");
  line = Replaced(line, "\\%", "");
  return Replaced(line, "\\e", "\\");
}

inline std::vector<ManualExample> ExamplesOfManual(const std::string& page_path) {
  std::ifstream page(page_path);
  std::vector<ManualExample> examples;
  std::string line;
  std::string said;
  bool in_section = false;
  bool in_block = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH")) in_section = line == ".SH EXAMPLES";
    if (!in_section) continue;
    if (line == ".EX") {
      in_block = true;
      examples.push_back({said, ""});
    } else if (line == ".EE") {
      in_block = false;
    } else if (in_block) {
      examples.back().commands += PrintedRoff(line) + "\n";
    } else if (!line.starts_with(".")) {
      said = line;
    }
  }
  return examples;
}

// Whether the example starts the interactive run (its last command is the program alone).
inline bool StartsTheScreens(const ManualExample& example) {
  const std::string& commands = example.commands;
  return commands.ends_with("\nveltra\n") || commands.ends_with(" veltra\n") ||
         commands == "veltra\n";
}

}  // namespace veltra::testkit
