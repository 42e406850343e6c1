/*
 * Feeds scan codes to MoveInList and checks where the window and the highlight end up, with no
 * screen or program involved. The two fields of a ListView form one position: the highlighted
 * entry is window_offset + cursor_row, so offset -1 with row 1 is entry 0. Rows run from 1 to 8.
 * MoveInList changes the view in place, so several keys in a case build on one another.
 */
#include <gtest/gtest.h>

#include "choosing/list_view.hpp"

namespace veltra {
namespace {

constexpr std::uint8_t kUp = 0x48, kDown = 0x50, kPgUp = 0x49, kPgDn = 0x51, kHome = 0x47,
                       kEnd = 0x4F, kCtrlPgUp = 0x84, kCtrlPgDn = 0x76, kCtrlHome = 0x77,
                       kCtrlEnd = 0x75;

// A last_index of -1 stands for an empty list, whose view must stay at offset -1, row 1.
struct NavigationCase {
  const char* what;
  int last_index;
  ListView start;
  std::vector<std::uint8_t> keys;
  int window_offset;
  int cursor_row;
};

TEST(ListNavigation, MovesTheWindowAndTheHighlight) {
  // Down from row 8 turns the page: {-1, 8}, entry 7, becomes {7, 1}, entry 8. At the end of the
  // list it still turns, but the highlight stays on the last entry: {11, 8} becomes {18, 1}, both
  // entry 19.
  const NavigationCase cases[] = {
      {"20 levels: End", 19, {-1, 1}, {kEnd}, 11, 8},
      {"20 levels: Down from the last entry", 19, {11, 8}, {kDown}, 18, 1},
      {"20 levels: PgDn keeps the row", 19, {-1, 3}, {kPgDn}, 7, 3},
      {"20 levels: second PgDn shows the end", 19, {-1, 3}, {kPgDn, kPgDn}, 11, 8},
      {"5 levels: End", 4, {-1, 1}, {kEnd}, -1, 5},
      {"5 levels: PgDn", 4, {-1, 1}, {kPgDn}, -1, 5},
      {"protocols up to 10: End", 10, {-1, 1}, {kEnd}, 2, 8},
      {"protocols up to 10: PgDn", 10, {-1, 1}, {kCtrlPgDn}, 2, 8},
      {"Up on the first page goes to entry 0", 19, {-1, 5}, {kUp}, -1, 1},
      {"PgUp on the first page goes to entry 0", 19, {-1, 5}, {kCtrlPgUp}, -1, 1},
      {"Up from row 1 of a later page", 19, {7, 1}, {kUp}, -1, 1},
      {"Up from row 1 of the third page", 30, {15, 1}, {kUp}, 7, 8},
      {"Down to the next page", 19, {-1, 8}, {kDown}, 7, 1},
      {"Down on the last page with 8 entries shown", 15, {7, 8}, {kDown}, 14, 1},
      {"Home and Ctrl-Home", 19, {11, 8}, {kHome}, -1, 1},
      {"Ctrl-Home", 19, {11, 4}, {kCtrlHome}, -1, 1},
      {"Ctrl-End", 19, {-1, 1}, {kCtrlEnd}, 11, 8},
      {"PgUp from the end", 19, {11, 8}, {kPgUp}, 3, 8},
      {"empty list: End", -1, {-1, 1}, {kEnd}, -1, 1},
      {"empty list: Down", -1, {-1, 1}, {kDown}, -1, 1},
      {"empty list: PgDn", -1, {-1, 1}, {kPgDn}, -1, 1},
      {"one entry: Down", 0, {-1, 1}, {kDown}, -1, 1},
  };
  for (const NavigationCase& c : cases) {
    ListView view = c.start;
    // A movement key is reported as handled even when it moves nothing, as in the empty list.
    for (std::uint8_t key : c.keys) EXPECT_TRUE(MoveInList(view, key, c.last_index)) << c.what;
    EXPECT_EQ(view.window_offset, c.window_offset) << c.what;
    EXPECT_EQ(view.cursor_row, c.cursor_row) << c.what;
  }
}

TEST(ListNavigation, OtherKeysAreNotMovements) {
  // Entry 7 of 20 has room on both sides, so a stray step in either direction would show.
  ListView view{3, 4};
  for (std::uint8_t key : {0x39, 0x1C, 0x01, 0x3B, 0x10, 0xE0, 0x46}) {
    EXPECT_FALSE(MoveInList(view, static_cast<std::uint8_t>(key), 19));
  }
  EXPECT_EQ(view.window_offset, 3);
  EXPECT_EQ(view.cursor_row, 4);
}

}  // namespace
}  // namespace veltra
