// Summary lines fitted to 80 columns: wrapped at blanks and continued set in, a path never
// broken (alone on its line when it does not fit), a suggested command always alone on its
// line, and a line that fits left as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/summary_lines.hpp"

namespace veltra {
namespace {

const std::string kLongPath = "/srv/bbs/" + std::string(70, 'p') + "/ALLUSERS.DAT";

TEST(SummaryLines, FitEightyColumns) {
  const struct {
    const char* what;
    std::string text;
    std::string fitted;
  } kCases[] = {
      {"a line that fits", "veltra: 6 records changed\n", "veltra: 6 records changed\n"},
      {"a list's indent", "veltra:   10 \"Normal\"\n", "veltra:   10 \"Normal\"\n"},
      {"wrapped at a blank, continued set in",
       "veltra: " + std::string(60, 'a') + " " + std::string(20, 'b') + " c\n",
       "veltra: " + std::string(60, 'a') + "\nveltra:   " + std::string(20, 'b') + " c\n"},
      {"a path with blanks kept whole on the next line",
       "veltra: cannot open the file - " + Unbroken("/srv/my board/" + std::string(40, 'x')) +
           ": denied\n",
       "veltra: cannot open the file -\nveltra:   /srv/my board/" + std::string(40, 'x') +
           ": denied\n"},
      {"a path too long for any line alone on its own",
       "veltra: user file " + Unbroken(kLongPath) + " (drive C:)\n",
       "veltra: user file\n" + kLongPath + "\nveltra:   (drive C:)\n"},
      {"a command alone on its line",
       "veltra: " + SuggestedCommand("to take it back", {"veltra", "--undo", "/s/j.vjournal"}) +
           "\n",
       "veltra: to take it back:\nveltra --undo /s/j.vjournal\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string fitted = FittedLines(c.text);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_EQ(FittedLines(fitted), fitted) << "fitting again changes it";
    std::size_t start = 0;
    for (std::size_t end; (end = fitted.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = fitted.substr(start, end - start);
      bool prefixed = line.starts_with("veltra:");
      EXPECT_TRUE(line.size() <= kSummaryColumns || !prefixed) << line;
    }
  }
}

}  // namespace
}  // namespace veltra
