// The lines VELTRA writes on standard error about a run, fitted for a terminal of 80 columns:
// each begins "veltra: " and is wrapped at blanks, the rest continued on lines that begin
// "veltra:   " (set in by two more blanks); a path is never broken (a path that does not fit stands
// alone on its line), and a suggested command always stands alone on its line, without the "veltra:
// ", so that the line can be pasted into the shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltra {

// A path (or other text) for a summary line that must not be broken.
std::string Unbroken(std::string_view text);

// "<lead>:" and the command (program name first), quoted for the host's shell, for a summary
// line; where the shell cannot be given the words exactly, "<lead>, type it with care (why):"
// and the words as they are.
std::string SuggestedCommand(std::string_view lead, const std::vector<std::string>& words);

// The text's lines, fitted as above; the marks of Unbroken and SuggestedCommand taken out.
std::string FittedLines(std::string_view text);

inline constexpr std::size_t kSummaryColumns = 80;

}  // namespace veltra
