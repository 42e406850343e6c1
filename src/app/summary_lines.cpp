#include "app/summary_lines.hpp"

#include <optional>

#include "app/shell_words.hpp"
#include "runtime/printable.hpp"

namespace veltra {

namespace {

// Marks inside the text between the builders and FittedLines. Text from outside reaches the
// summary only through Printable, which writes control codes as \xHH: these bytes are never
// the board's or the operator's.
constexpr char kUnbrokenStart = '\x01';
constexpr char kUnbrokenEnd = '\x02';
constexpr char kCommandStart = '\x03';
constexpr char kCommandEnd = '\x04';

constexpr std::string_view kPrefix = "veltra: ";
// A line that goes on with the one before it is set in by two more blanks.
constexpr std::string_view kContinued = "veltra:   ";

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (char c : text) {
    // A UTF-8 continuation byte adds no column.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

struct Token {
  std::string blanks;  // before it, as written
  std::string text;
  bool unbroken = false;
  bool command = false;
};

std::vector<Token> Tokens(std::string_view body) {
  std::vector<Token> tokens;
  Token token;
  char closing = 0;
  auto finish = [&] {
    if (!token.text.empty()) tokens.push_back(token);
    token = Token{};
  };
  for (char c : body) {
    if (closing != 0) {
      if (c == closing) {
        closing = 0;
        if (token.command) finish();
      } else {
        token.text += c;
      }
    } else if (c == kUnbrokenStart) {
      closing = kUnbrokenEnd;
      token.unbroken = true;
    } else if (c == kCommandStart) {
      finish();
      closing = kCommandEnd;
      token.command = true;
    } else if (c == ' ') {
      if (!token.text.empty()) finish();
      token.blanks += c;
    } else {
      token.text += c;
    }
  }
  finish();
  return tokens;
}

// One line of the text, starting "veltra: ", as the lines it fits into.
std::string FittedLine(std::string_view body) {
  std::string fitted;
  std::string line;        // the line being filled, without its "veltra: "
  bool continued = false;  // the next line goes on with the text before it
  auto flush = [&] {
    if (!line.empty()) fitted += std::string(continued ? kContinued : kPrefix) + line + "\n";
    continued = continued || !line.empty();
    line.clear();
  };
  auto alone = [&](const std::string& text) {
    flush();
    fitted += text + "\n";
    continued = true;
  };
  auto room = [&] { return kSummaryColumns - (continued ? kContinued : kPrefix).size(); };
  for (const Token& token : Tokens(body)) {
    if (token.command || (token.unbroken && Columns(token.text) > room())) {
      alone(token.text);
    } else if (line.empty() && fitted.empty()) {
      line = token.blanks + token.text;  // the line's own indent stays
    } else if (!line.empty() && Columns(line) + Columns(token.blanks + token.text) <= room()) {
      line += token.blanks + token.text;
    } else {
      flush();
      line = token.text;
    }
  }
  flush();
  return fitted.empty() ? std::string(kPrefix.substr(0, kPrefix.size() - 1)) + "\n" : fitted;
}

}  // namespace

std::string Unbroken(std::string_view text) {
  return kUnbrokenStart + std::string(text) + kUnbrokenEnd;
}

std::string SuggestedCommand(std::string_view lead, const std::vector<std::string>& words) {
  std::string command;
  bool pastable = true;
  for (const std::string& word : words) {
    std::optional<std::string> quoted = ShellWord(word);
    pastable = pastable && quoted.has_value();
    command += (command.empty() ? "" : " ") + quoted.value_or("");
  }
  if (pastable) return std::string(lead) + ": " + kCommandStart + command + kCommandEnd;
  std::string typed;
  for (const std::string& word : words)
    typed += (typed.empty() ? "" : " ") + Unbroken(Printable(word));
  return std::string(lead) + ", type it with care (" + std::string(UnpastableWordCaution()) +
         "): " + typed;
}

std::string FittedLines(std::string_view text) {
  std::string fitted;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.starts_with(kPrefix)) {
      fitted += FittedLine(line.substr(kPrefix.size()));
    } else {
      for (char c : line) {
        if (c != kUnbrokenStart && c != kUnbrokenEnd && c != kCommandStart && c != kCommandEnd)
          fitted += c;
      }
      fitted += "\n";
    }
  }
  return fitted;
}

}  // namespace veltra
