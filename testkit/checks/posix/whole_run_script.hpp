// The script of a whole run of the program in a pseudo-terminal, the same whether the program
// is this build's or a Windows build's under Wine: the board it runs on, the keys from the title
// screen to the replacement menu, and what the pass then does to the user file.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "testkit/boards/board_builder.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"

namespace veltra::testkit {

// Three levels (New User 10, Normal 20, Sysop 99) and four users: JOHN DOE (Normal, Xmodem),
// JANE ROE (Normal, Ymodem), SYSOP (Sysop, Xmodem) and NEWBIE (New User, UNKNOWN).
Board FourUserBoard(std::string name);

// What the walk's choices pick on that board: the levels New User and Normal with the protocols
// UNKNOWN and Xmodem are JOHN DOE and NEWBIE, the records that Zmodem ('z' at the menu) is to
// replace the protocol of.
inline constexpr std::size_t kWalkRecords[] = {1, 4};
inline constexpr std::uint8_t kZmodem = 9;

// Whether a list's highlight (black on white) is on `row` and not on `other`: the list has
// come and waits for a key once its first entry shows it.
bool ListHighlightOn(const VirtualScreen& screen, int row, int other);

// Sends a key and waits until row `row` shows its effect (its characters or colours change):
// the protocol list drops keys typed before it is ready for them, and it shows a key's effect
// only once it is ready for the next. False when the row stays as it was for `patience`.
bool SendAndAwaitRowChange(PtyTerminal& terminal, std::string_view key, int row,
                           Milliseconds patience);
// The same for a key whose effect shows somewhere in rows first..last (a list that may page).
bool SendAndAwaitChange(PtyTerminal& terminal, std::string_view key, int first, int last,
                        Milliseconds patience);

// From the program's start on the four-user board to the replacement menu: tags New User and
// Normal, then Xmodem beside UNKNOWN (tagged already). `first_screen_patience` is how long the
// level list may take to come; `key_patience` how long each key may take to show its effect.
::testing::AssertionResult WalkToTheReplacementMenu(PtyTerminal& terminal,
                                                    std::string_view board_name,
                                                    Milliseconds first_screen_patience,
                                                    Milliseconds key_patience);

// Whether `after` is `before` but for the protocol byte of each of `records` (counted from 1),
// which is now `code`; otherwise names the first byte that is not as it should be.
::testing::AssertionResult OnlyProtocolsChanged(std::string_view before, std::string_view after,
                                                std::uint16_t record_length,
                                                std::span<const std::size_t> records,
                                                std::uint8_t code);

}  // namespace veltra::testkit
