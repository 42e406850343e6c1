// Random boards for the batch-word property, what their lists show, a selection made on the
// screens, the batch words for it, and whether those words name one entry each.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testkit/boards/board_builder.hpp"

namespace veltra::testkit {

struct ShownLevel {
  std::uint32_t number = 0;
  std::string name;  // as the list shows it (code page 437, trailing blanks gone)
};

struct ShownProtocol {
  int entry = 0;  // in protocol_table
  std::string letter;
  std::string name;
};

// What the program's lists show of a board, read by the program's own readers.
struct ShownBoard {
  std::vector<ShownLevel> levels;        // in list order
  std::vector<ShownProtocol> protocols;  // those the protocol list can tag
  std::string offered_letters;           // the replacement menu's
};

struct Selection {
  std::vector<int> level_positions;   // ascending
  std::vector<int> protocol_entries;  // ascending
  char letter = 'Z';
  // The protocol list entries SPACE is pressed on: UNKNOWN starts tagged.
  std::vector<int> ProtocolToggles() const;
};

struct BatchWords {
  std::vector<std::string> levels;  // each one --levels value
  std::vector<std::string> protocols;
  std::string replacement;
  bool typed_as_bytes = true;  // the host passes bytes (POSIX), not characters (Windows)
};

Board RandomBoard(std::mt19937& random);
ShownBoard ShowBoard(const Board& board);
Selection RandomSelection(std::mt19937& random, const ShownBoard& shown);
// Words for the selection, each a form the rules allow for that entry: a level's number, its
// name typed as the glyphs shown, the name in another case with blanks around it, or the
// stored bytes; a protocol's letter or name in any case. Sometimes a letter the menu lacks.
BatchWords WordsFor(std::mt19937& random, const ShownBoard& shown, const Selection& selection);
// Whether every word names exactly one entry, by the rules written out here once more.
bool WordsAreClear(const ShownBoard& shown, const BatchWords& words);
std::string Describe(const ShownBoard& shown, const Selection& selection, const BatchWords& words);

// A code page 437 text typed as the UTF-8 of its glyphs.
std::string TypedGlyphs(const std::string& board_text);

}  // namespace veltra::testkit
