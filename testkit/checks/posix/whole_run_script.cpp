#include "whole_run_script.hpp"

#include <algorithm>
#include <utility>

namespace veltra::testing {

namespace {

constexpr const char* kDown = "\x1b[B";
// How long a screen already drawn, or one line of it that follows, may take to show.
constexpr Milliseconds kScreenPatience = 3000ms;
constexpr Milliseconds kSameScreenPatience = 1000ms;

}  // namespace

Board FourUserBoard(std::string name) {
  Board board;
  board.name = std::move(name);
  board.AddLevel(20, "Normal").AddLevel(10, "New User").AddLevel(99, "Sysop");
  board.AddUser({.name = "JOHN DOE", .level = "Normal", .protocol = 2})
      .AddUser({.name = "JANE ROE", .level = "Normal", .protocol = 4})
      .AddUser({.name = "SYSOP", .level = "Sysop", .protocol = 2})
      .AddUser({.name = "NEWBIE", .level = "New User", .protocol = 0});
  return board;
}

void SendSettledKey(PtyTerminal& terminal, std::string_view key, Milliseconds pause) {
  terminal.Send(key);
  // The whole pause long, what the program writes is read: it never waits on a full terminal.
  terminal.WaitUntil([] { return false; }, pause);
}

::testing::AssertionResult WalkToTheReplacementMenu(PtyTerminal& terminal,
                                                    std::string_view board_name,
                                                    Milliseconds first_screen_patience,
                                                    Milliseconds key_pause) {
  auto failure = [&](std::string_view what) {
    return ::testing::AssertionFailure() << what << "; the screen shows:\n"
                                         << terminal.screen().Text();
  };
  if (!terminal.WaitForText(8, "Please tag security levels to modify", first_screen_patience)) {
    return failure("no level list");
  }
  if (!terminal.WaitForText(6, board_name, kSameScreenPatience)) {
    return failure("the board's name is not above the level list");
  }
  // Levels in number order: New User, Normal, Sysop. This list takes keys typed ahead.
  terminal.Send(std::string(" ") + kDown + " ");
  if (!terminal.WaitForText(12, "(\u2666)-Normal", kScreenPatience)) {
    return failure("New User and Normal are not tagged");
  }
  SendSettledKey(terminal, "\r", key_pause);
  if (!terminal.WaitForText(8, "Please tag protocols to modify", kScreenPatience)) {
    return failure("no protocol list");
  }
  // Xmodem is the third entry.
  SendSettledKey(terminal, kDown, key_pause);
  SendSettledKey(terminal, kDown, key_pause);
  SendSettledKey(terminal, " ", key_pause);
  if (!terminal.WaitForText(13, "(\u2666)  X  Xmodem", kScreenPatience)) {
    return failure("Xmodem is not tagged");
  }
  SendSettledKey(terminal, "\r", key_pause);
  if (!terminal.WaitForText(10, "Choose a replacement protocol:", kScreenPatience)) {
    return failure("no replacement menu");
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OnlyProtocolsChanged(std::string_view before, std::string_view after,
                                                std::uint16_t record_length,
                                                std::span<const std::size_t> records,
                                                std::uint8_t code) {
  if (after.size() != before.size()) {
    return ::testing::AssertionFailure()
           << "the file has " << after.size() << " bytes, " << before.size() << " before";
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    std::size_t record = i / record_length;
    std::size_t offset = i % record_length;
    bool changes = offset == board_layout::kUserProtocol &&
                   std::ranges::find(records, record) != records.end();
    auto wanted = static_cast<unsigned char>(changes ? static_cast<char>(code) : before[i]);
    auto found = static_cast<unsigned char>(after[i]);
    if (found != wanted) {
      return ::testing::AssertionFailure()
             << "byte " << i << " (record " << record << ", offset " << offset << ") is "
             << int{found} << ", not " << int{wanted};
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace veltra::testing
