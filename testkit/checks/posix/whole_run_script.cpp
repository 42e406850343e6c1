/*
 * Builds a small board, drives the program's screens by keys up to the replacement menu, and
 * checks a user file byte by byte afterwards. The walk goes by what the decoded screen shows: it
 * waits for the effect of one step before it sends the keys of the next, and a failure carries the
 * screen's text. The helpers that send a key and await a change compare characters as well as
 * colours, because a moving highlight may alter colours alone.
 */
#include "testkit/checks/posix/whole_run_script.hpp"

#include <algorithm>
#include <utility>

namespace veltra::testkit {

namespace {

// Cursor down as a terminal sends it outside application mode.
constexpr const char* kDown = "\x1b[B";
// How long a line of a screen already drawn may take to follow.
constexpr Milliseconds kSameScreenPatience = 10000ms;

}  // namespace

// The levels are added out of number order (20, 10, 99), while the walk expects them listed as 10,
// 20, 99. SYSOP shares protocol 2 with the first user but has a level that the walk leaves
// untagged, so a choice made by protocol alone would show.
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

namespace {

// A row's characters and colours, to see that a key changed it.
std::string RowLook(const VirtualScreen& screen, int row) {
  std::string look = screen.RowText(row);
  for (int column = 1; column <= 80; ++column) {
    ScreenCell cell = screen.Cell(row, column);
    // Adding 1 turns the default colour's -1 into 0 and the colours 0-15 into 1-16, so each value
    // fits one character and stays distinct.
    look += static_cast<char>(cell.foreground + 1);
    look += static_cast<char>(cell.background + 1);
    look += cell.reverse ? 'r' : '-';
    look += cell.bold ? 'b' : '-';
  }
  return look;
}

}  // namespace

// Both rows are tested, because in a half-drawn screen the old row may still be highlighted when
// the new one already is.
bool ListHighlightOn(const VirtualScreen& screen, int row, int other) {
  constexpr int kWhite = 7;
  constexpr int kInsideTheBox = 40;  // in both lists' boxes
  return screen.Cell(row, kInsideTheBox).background == kWhite &&
         screen.Cell(other, kInsideTheBox).background != kWhite;
}

bool SendAndAwaitRowChange(PtyTerminal& terminal, std::string_view key, int row,
                           Milliseconds patience) {
  return SendAndAwaitChange(terminal, key, row, row, patience);
}

bool SendAndAwaitChange(PtyTerminal& terminal, std::string_view key, int first, int last,
                        Milliseconds patience) {
  auto look = [&] {
    std::string rows;
    for (int row = first; row <= last; ++row) rows += RowLook(terminal.screen(), row);
    return rows;
  };
  // Taken before the key is sent, so a quick answer is not missed. Earlier output that is still
  // unread would count as the change, so the screen should have settled before the call.
  std::string before = look();
  terminal.Send(key);
  return terminal.WaitUntil([&] { return look() != before; }, patience);
}

::testing::AssertionResult WalkToTheReplacementMenu(PtyTerminal& terminal,
                                                    std::string_view board_name,
                                                    Milliseconds first_screen_patience,
                                                    Milliseconds key_patience) {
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
  // The three keys tag the first entry, move down and tag the second, so the mark at Normal is the
  // last effect to appear.
  if (!terminal.WaitForText(12, "(\u2666)-Normal", key_patience)) {
    return failure("New User and Normal are not tagged");
  }
  terminal.Send("\r");
  // The whole list, its first entry highlighted: a screen may come a row at a time (Wine's
  // console draws it so), and the list is ready for a key once it shows.
  if (!terminal.WaitUntil(
          [&] {
            return ListHighlightOn(terminal.screen(), 11, 12) &&
                   terminal.screen().RowText(11).find("(\u2666)  ?  UNKNOWN") !=
                       std::string::npos &&
                   terminal.screen().RowText(18).find("Xmodem1K/G") != std::string::npos;
          },
          key_patience)) {
    return failure("no protocol list");
  }
  // Xmodem is the third entry, on row 13: the highlight moves down to it, and SPACE tags it.
  for (int row : {12, 13}) {
    // Each move is awaited before the next key: first row 12 against 11, then row 13 against 12.
    terminal.Send(kDown);
    if (!terminal.WaitUntil([&] { return ListHighlightOn(terminal.screen(), row, row - 1); },
                            key_patience)) {
      return failure("the highlight did not move down");
    }
  }
  terminal.Send(" ");
  if (!terminal.WaitForText(13, "(\u2666)  X  Xmodem", key_patience)) {
    return failure("Xmodem is not tagged");
  }
  terminal.Send("\r");
  if (!terminal.WaitForText(10, "Choose a replacement protocol:", key_patience)) {
    return failure("no replacement menu");
  }
  // The menu is left open with nothing chosen; the caller goes on from there.
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult OnlyProtocolsChanged(std::string_view before, std::string_view after,
                                                std::uint16_t record_length,
                                                std::span<const std::size_t> records,
                                                std::uint8_t code) {
  // Equal sizes are required first, as the loop indexes both files by the same position.
  if (after.size() != before.size()) {
    return ::testing::AssertionFailure()
           << "the file has " << after.size() << " bytes, " << before.size() << " before";
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Records count from 0 here, and the length must not be 0. With records of 400 bytes, byte
    // 1000 is offset 200 of record 2.
    std::size_t record = i / record_length;
    std::size_t offset = i % record_length;
    bool changes = offset == board_layout::kUserProtocol &&
                   std::ranges::find(records, record) != records.end();
    // A listed record must hold `code` whatever it held before. Both sides become unsigned, so
    // that a byte such as F0h compares and prints as 240 even where char is signed.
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

}  // namespace veltra::testkit
