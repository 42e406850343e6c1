/*
 * Turns the levels, protocols and replacement given as text into the tags and the index in
 * RunState that the update pass reads. Both lists are cut into trimmed items, and each item is
 * looked up in tables that must already be loaded. The first item without a match raises
 * SelectionRefused, and what was tagged before it stays tagged.
 */
#include "selection/command_selection.hpp"

#include <vector>

#include "frame/printable.hpp"
#include "frame/text_services.hpp"
#include "platform/ascii.hpp"

namespace veltra {

namespace {

std::string_view Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string_view> Items(std::string_view list, const char* option) {
  std::vector<std::string_view> items;
  for (;;) {
    std::size_t comma = list.find(',');
    std::string_view item = Trim(list.substr(0, comma));
    // An empty list, a doubled comma and a trailing one all end here: "10,20," gives 10 and 20,
    // then an empty rest, which is refused.
    if (item.empty()) throw SelectionRefused{std::string(option) + " has an empty item"};
    items.push_back(item);
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

// A list line's level name: after the "( )-" frame, without its trailing blanks.
std::string LevelName(const std::string& line) {
  return StripTrailingBlanks(line.size() > 4 ? std::string_view(line).substr(4) : "");
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void TagLevels(RunState& run, std::string_view levels) {
  for (std::string_view item : Items(levels, "--levels")) {
    std::vector<int> matches;
    for (int j = 0; j <= run.last_level; ++j) {
      // Compared as text, so "010" does not find level 10. Levels that share a number are all
      // tagged.
      if (AllDigits(item) && run.level_numbers[static_cast<std::size_t>(j)] == item) {
        matches.push_back(j);
      }
    }
    // By name: as the list shows it, else with the case of its letters ignored.
    for (bool fold : {false, true}) {
      // Names are tried when no number matched, and the case-blind round when no exact name did,
      // so an exact match is not widened by look-alikes.
      if (!matches.empty()) break;
      for (int j = 0; j <= run.last_level; ++j) {
        // The list lines must still have their frame here: the update pass later cuts them to bare
        // names, and a second cut would eat into the name.
        std::string name = LevelName(run.level_list[static_cast<std::size_t>(j)]);
        if (fold ? ascii::ToUpper(name) == ascii::ToUpper(item) : name == item)
          matches.push_back(j);
      }
    }
    if (matches.empty()) {
      throw SelectionRefused{"no security level '" + Printable(item) + "' on this board"};
    }
    for (int j : matches) {
      bool& tagged = run.level_tagged[static_cast<std::size_t>(j)];
      // Counted at the first tagging: a level named twice, as in "10,10", adds one.
      if (!tagged) run.levels_tagged += 1;
      tagged = true;
    }
  }
}

void TagProtocols(RunState& run, std::string_view protocols) {
  // The list given replaces the tags in the table instead of adding to them.
  for (auto& entry : run.protocol_table) entry.tagged = false;
  for (std::string_view item : Items(protocols, "--protocols")) {
    std::string letter = ascii::ToUpper(item);
    bool found = false;
    for (int i = 0; i <= run.last_protocol; ++i) {
      ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
      // An unassigned external slot has no letter and cannot be tagged.
      if (entry.letter != " " && entry.letter == letter) {
        entry.tagged = true;
        found = true;
      }
    }
    if (!found) {
      throw SelectionRefused{"no protocol '" + Printable(item) + "' in this board's list"};
    }
  }
}

// The entry the replacement menu would give the letter, 0 when it offers none.
int OfferedReplacement(const RunState& run, std::string_view replacement) {
  std::string letter = ascii::ToUpper(Trim(replacement));
  if (letter.size() != 1) return 0;
  // Starts at 1, since 0 is the answer for no match.
  for (int i = 1; i <= run.last_protocol; ++i) {
    const std::string& offered = run.protocol_table[static_cast<std::size_t>(i)].letter;
    if (offered.size() == 1 && offered[0] >= '0' && offered[0] <= 'Z' && offered == letter) {
      return i;
    }
  }
  return 0;
}

}  // namespace

void ApplyCommandSelection(Program& program, std::string_view levels, std::string_view protocols,
                           std::string_view replacement) {
  RunState& run = program.run;
  TagLevels(run, levels);
  TagProtocols(run, protocols);
  // As painting the menu does: a slot without a letter the menu can show has none.
  for (int i = 1; i <= run.last_protocol; ++i) {
    std::string& letter = run.protocol_table[static_cast<std::size_t>(i)].letter;
    // Without the cast, a byte from 0x80 up could compare as negative and pass for a letter.
    if (letter.empty() || static_cast<unsigned char>(letter[0]) > 'Z') letter = " ";
  }
  run.replacement_index = OfferedReplacement(run, replacement);
  if (run.replacement_index == 0) {
    throw SelectionRefused{"the replacement menu offers no protocol '" + Printable(replacement) +
                           "'"};
  }
}

}  // namespace veltra
