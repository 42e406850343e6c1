// --help fits a terminal of 80x24 twice over and is grouped by what the operator wants to do.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/options.hpp"

namespace veltra {
namespace {

// Takes one option along the path a real help request takes: it is parsed, answered into a
// temporary file and read back from the start. The one stream serves as both output parameters, so
// text sent to either ends up in the result.
std::string Answer(const char* option) {
  const char* arguments[] = {option};
  CommandLine command = ParseCommandLine(arguments);
  EXPECT_EQ(command.request, CommandRequest::kHelp) << option;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
  EXPECT_EQ(AnswerCommandLine(command, out.get(), out.get()), 0) << option;
  std::rewind(out.get());
  std::string text;
  // The character stays an int until after the test, because as a char the byte FFh could not be
  // told from EOF.
  for (int c; (c = std::fgetc(out.get())) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(UsageText, HelpIsAtMostFortyLinesOfAtMostEightyColumns) {
  std::string text = UsageText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++count;
    EXPECT_LE(line.size(), 80u) << "line " << count << ": " << line;
    // Tabs and bytes above 127 are refused too, so the byte count above is also the count of
    // columns.
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << count << ": " << line;
  }
  EXPECT_LE(count, 40);
}

TEST(UsageText, HelpIsGroupedByWhatTheOperatorWantsToDo) {
  std::string text = UsageText();
  std::size_t at = 0;
  for (const char* group : {"\nInteractive run", "\nBatch run",
                            "\nChanging, in either run:", "\nUndo:", "\nBoard:", "\nHelp:"}) {
    // Searching on from the heading found last checks the order as well as the presence. A missing
    // heading leaves the position alone, so the later ones are still looked for.
    std::size_t found = text.find(group, at);
    EXPECT_NE(found, std::string::npos) << group;
    if (found != std::string::npos) at = found;
  }
  // Each option stands under the heading of what it does.
  std::map<std::string, std::string> heading_of;
  std::string heading;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A line that starts without a blank is a heading, cut before its first bracket or colon.
    // "Batch run (" therefore keeps its last blank, which is why the table below expects "Batch
    // run ".
    if (!line.empty() && line[0] != ' ') heading = line.substr(0, line.find_first_of("(:"));
    // The name runs from column 2 to the next blank: for "  --list " that blank is at 8, and 8 - 2
    // gives the six characters of "--list".
    if (line.starts_with("  --")) heading_of[line.substr(2, line.find(' ', 2) - 2)] = heading;
  }
  const std::pair<const char*, const char*> kGroups[] = {{"--dry-run", "Changing, in either run"},
                                                         {"--journal", "Changing, in either run"},
                                                         {"--verbose", "Batch run "},
                                                         {"--list", "Board"},
                                                         {"--list=names", "Board"},
                                                         {"--journals", "Undo"}};
  for (auto [option, group] : kGroups) EXPECT_EQ(heading_of[option], group) << option;
  EXPECT_NE(text.find("The manual, "), std::string::npos);
}

TEST(UsageText, ShortAndLongHelpAreTheSame) {
  EXPECT_EQ(Answer("-h"), UsageText());
  EXPECT_EQ(Answer("--help"), UsageText());
}

}  // namespace
}  // namespace veltra
