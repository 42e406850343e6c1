// What --list prints in its name field is a word --levels and --protocols take back as that
// very entry: names with blanks, quotes, commas, tabs, a backslash before an x and glyphs the
// terminal cannot show, in a terminal of UTF-8 and in one of ASCII only.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/board_listing.hpp"
#include "app/command_runs.hpp"
#include "choosing/listed_name.hpp"
#include "testkit/board_run.hpp"
#include "testkit/captured_stream.hpp"
#include "testkit/checks/command_run.hpp"

namespace veltra::testkit {
namespace {

constexpr std::size_t kRecord = 512;

// Board texts a listing must write in a form that comes back whole.
const std::vector<std::string> kTrickyNames = {"New User", "Say \"hi\"", "A,B",     "Tab\tX",
                                               " Lead",    "Trail ",     "C:\\x41", "Sub\xE1",
                                               "Plain",    "\"",         "\\",      "x\\xZZ"};

Board TrickyNamesBoard() {
  Board board;
  for (std::size_t i = 0; i < kTrickyNames.size(); ++i) {
    std::string name = kTrickyNames[i].substr(0, 10);
    board.AddLevel(static_cast<std::uint16_t>(10 + i), name);
    // The pass compares a user's level with the list's name, trailing blanks gone.
    std::string level = name.substr(0, name.find_last_not_of(' ') + 1);
    board.AddUser({.name = "USER " + std::to_string(i), .level = level, .protocol = 2});
  }
  board.SetExternal(1, 'B', "My \"P\"").SetExternal(2, 'D', "P,Q").SetExternal(3, 'E', "Sp ace");
  board.AddUser({.name = "EXTERNAL 1", .level = "Plain", .protocol = 11});
  board.AddUser({.name = "EXTERNAL 2", .level = "Plain", .protocol = 12});
  board.AddUser({.name = "EXTERNAL 3", .level = "Plain", .protocol = 13});
  return board;
}

platform::TerminalCharset AsciiOnly() {
  return {[](std::string_view typed) -> std::optional<std::string> {
            for (char c : typed) {
              if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
            }
            return std::string(typed);
          },
          [](char32_t glyph) -> std::optional<std::string> {
            if (glyph >= 0x80) return std::nullopt;
            return std::string(1, static_cast<char>(glyph));
          },
          true};
}

struct Field {
  std::string kind;
  std::string key;
  std::string name;
};

std::vector<Field> Listing(const Board& board, const platform::TerminalCharset& charset) {
  BoardRun run;
  run.Write(board);
  CommandLine command;
  command.request = CommandRequest::kList;
  command.charset = charset;
  CapturedStream out;
  CapturedStream err;
  EXPECT_EQ(RunList(run.program(), command, out.get(), err.get()), 0) << err.Text();
  std::vector<Field> fields;
  std::istringstream lines(out.Text());
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::vector<std::string> parts;
    std::istringstream cut(line);
    for (std::string part; std::getline(cut, part, '\t');) parts.push_back(part);
    EXPECT_EQ(parts.size(), 4u) << line;
    if (parts.size() == 4) fields.push_back({parts[0], parts[1], parts[2]});
  }
  return fields;
}

// The records a batch run of these words changes, each with the protocol code it now holds,
// or nullopt when it is refused.
std::optional<std::vector<std::pair<int, int>>> Changed(const Board& board,
                                                        const platform::TerminalCharset& charset,
                                                        const std::string& levels,
                                                        const std::string& protocols,
                                                        const std::string& to) {
  BoardRun run;
  run.Write(board);
  CommandLine command = BatchCommand(levels, protocols, to);
  command.charset = charset;
  command.no_journal = true;
  CapturedStream out;
  CapturedStream err;
  int status = RunBatch(run.program(), command, out.get(), err.get());
  EXPECT_EQ(status, 0) << "--levels " << levels << " --protocols " << protocols << " --to " << to
                       << "\n"
                       << err.Text();
  if (status != 0) return std::nullopt;
  std::string after = run.After();
  std::vector<std::pair<int, int>> changed;
  for (std::size_t n = 1; (n + 1) * kRecord <= after.size(); ++n) {
    if (after[n * kRecord + 411] != run.before[n * kRecord + 411])
      changed.push_back({static_cast<int>(n), after[n * kRecord + 411]});
  }
  return changed;
}

class ListedNames : public ::testing::TestWithParam<bool> {};

TEST_P(ListedNames, ComeBackAsTheSameLevelAndProtocol) {
  platform::TerminalCharset charset = GetParam() ? platform::Utf8Charset(true) : AsciiOnly();
  Board board = TrickyNamesBoard();
  using Changes = std::vector<std::pair<int, int>>;
  constexpr int kZmodem = 9;
  constexpr int kPlainUser = 9;  // the user of level "Plain" (X), after it those of B D E
  int level = 0;
  for (const Field& field : Listing(board, charset)) {
    SCOPED_TRACE(field.kind + " " + field.key + " " + field.name);
    bool external = field.key == "B" || field.key == "D" || field.key == "E";
    int k = field.key == "B" ? 1 : field.key == "D" ? 2 : 3;
    if (field.kind == "level") {
      // Level n's one user is record n, whether the name is given quoted or not.
      Changes expected = {{++level, kZmodem}};
      if (field.name == "Plain")
        expected = {{9, kZmodem}, {13, kZmodem}, {14, kZmodem}, {15, kZmodem}};
      EXPECT_EQ(Changed(board, charset, field.name, "X,B,D,E", "Z"), expected);
    } else if (field.kind == "protocol" && external) {
      Changes expected = {{12 + k, kZmodem}};
      EXPECT_EQ(Changed(board, charset, "Plain", field.name, "Z"), expected);
      EXPECT_EQ(Changed(board, charset, "Plain", field.key, "Z"), expected);
    } else if (field.kind == "menu" && external) {
      // --to takes the name as the listing writes it, and the letter.
      Changes expected = {{kPlainUser, 10 + k}};
      EXPECT_EQ(Changed(board, charset, "Plain", "X", field.name), expected);
      EXPECT_EQ(Changed(board, charset, "Plain", "X", field.key), expected);
    }
  }
  EXPECT_EQ(level, static_cast<int>(kTrickyNames.size()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ListedNames, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Utf8" : "AsciiOnly"; });

TEST(ListedName, QuotesAndEscapesAsTheManualSays) {
  const struct {
    std::string board_text;
    std::string listed;
  } kCases[] = {
      {"Normal", "Normal"},
      {"New User", "\"New User\""},
      {"", "\"\""},
      {"Say \"hi\"", "\"Say \\x22hi\\x22\""},
      {"A,B", "A\\x2CB"},
      {"Tab\tX", "Tab\\x09X"},
      {"C:\\x41", "C:\\x5Cx41"},
      {"C:\\WC", "C:\\WC"},
      {"Sub\xE1", "Sub\xC3\x9F"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ListedName(platform::Utf8Charset(true), c.board_text), c.listed);
    EXPECT_EQ(ReadListedName(platform::Utf8Charset(true), c.listed).value_or(c.board_text),
              c.board_text)
        << c.listed;
  }
  EXPECT_EQ(ListedName(AsciiOnly(), "Sub\xE1"), "Sub\\xE1");
}

}  // namespace
}  // namespace veltra::testkit

namespace veltra::testkit {
namespace {

// --list=names: the full listing without its users field, from the two board files alone (no
// user file to read).
TEST(NamesListing, IsTheListingWithoutUsersAndNeedsNoUserFile) {
  auto listing = [](bool names_only) {
    BoardRun run;
    run.Write(TrickyNamesBoard());
    if (names_only) std::filesystem::remove(run.user_file);
    CommandLine command;
    command.request = CommandRequest::kList;
    command.list_names_only = names_only;
    CapturedStream out;
    CapturedStream err;
    EXPECT_EQ(RunList(run.program(), command, out.get(), err.get()), 0) << err.Text();
    return out.Text();
  };
  std::string full = listing(false);
  std::string without_users;
  std::istringstream lines(full);
  for (std::string line; std::getline(lines, line);) {
    without_users += line.substr(0, line.rfind('\t')) + "\n";
  }
  EXPECT_EQ(listing(true), without_users);
}

}  // namespace
}  // namespace veltra::testkit
