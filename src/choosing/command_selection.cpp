/*
 * Turns the words typed for levels, protocols and the replacement into tags and a replacement
 * index in the program's state. A word is first expanded into the board texts it may stand for,
 * and those are matched against the level list or the protocol table. A level or protocol word is
 * taken when exactly one candidate is left; otherwise lines explaining the refusal are returned
 * and nothing after that word is looked at. Levels come first, then protocols, then the
 * replacement, and tags set before a refusal stay set.
 */
#include "choosing/command_selection.hpp"

#include <algorithm>
#include <optional>

#include "choosing/listed_name.hpp"
#include "choosing/menu_letters.hpp"
#include "choosing/tag_lists.hpp"
#include "platform/ascii.hpp"
#include "runtime/printable.hpp"
#include "runtime/text_services.hpp"

namespace veltra {

namespace {

// A refusal lists its candidates in full up to this many; beyond, it points at --list.
constexpr std::size_t kMostListed = 12;

// Only spaces count as blanks; a tab stays part of the word. Text of nothing but spaces gives an
// empty view, which the callers test for.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Ignoring case and the blanks around it.
std::string Folded(std::string_view text) {
  return ascii::ToUpper(TrimBlanks(text));
}

// How the words are read, and board text shown, in the terminal's character set.
class Reading {
 public:
  explicit Reading(const platform::TerminalCharset& charset) : charset_(charset) {}

  // The board texts a typed word may stand for: the name a --list field gives, its glyphs,
  // then the bytes typed.
  std::vector<std::string> Of(std::string_view typed) const {
    // The readings are alternatives, not a ranking: callers look up each one and pool what they
    // find. Two readings may be equal, so the pooling has to drop repeats. With no reading at all
    // the word simply matches nothing.
    std::vector<std::string> readings;
    if (std::optional<std::string> listed = ReadListedName(charset_, typed)) {
      readings.push_back(*listed);
    }
    if (std::optional<std::string> glyphs = charset_.read(typed)) readings.push_back(*glyphs);
    if (charset_.typed_as_bytes &&
        std::find(readings.begin(), readings.end(), typed) == readings.end()) {
      readings.emplace_back(typed);
    }
    return readings;
  }
  std::string Shown(std::string_view board_text) const {
    return platform::ShownBoardText(charset_, board_text);
  }
  // A word of the operator's, quoted for a message.
  std::string Word(std::string_view typed) const {
    // Bytes that the character set cannot read still have to appear in the message, so they go
    // through Printable instead.
    std::optional<std::string> glyphs = charset_.read(typed);
    return "'" + (glyphs ? Shown(*glyphs) : Printable(typed)) + "'";
  }

 private:
  const platform::TerminalCharset& charset_;
};

// The lines of a refusal; none when the words were taken.
using Refusal = std::vector<std::string>;

// The items of one option's value, as typed between the commas; none when one is empty.
std::vector<std::string_view> Items(std::string_view list) {
  // The items are views into the option's value and keep their blanks: "10, 20" gives "10" and "
  // 20". One empty item discards the whole list, so "10,,20", "10," and an empty value all return
  // no items, which callers report as an empty item.
  std::vector<std::string_view> items;
  for (;;) {
    std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    if (TrimBlanks(item).empty()) return {};
    items.push_back(item);
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

// Keeps the order of discovery. Without the check, one entry found through two readings would
// count as two candidates and make a plain word look ambiguous.
void AddOnce(std::vector<int>& positions, int position) {
  if (std::find(positions.begin(), positions.end(), position) == positions.end()) {
    positions.push_back(position);
  }
}

// Digits only, so a sign or a decimal point makes the text a name. The limit of five characters
// keeps std::stoul and the 32-bit result in range (at most 99999); leading zeros count towards it,
// so "00050" is 50 but "000050" is no number.
std::optional<std::uint32_t> LevelNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(std::stoul(std::string(text)));
}

// ---- Security levels ----

std::vector<int> LevelsNamedBy(const RunState& run, const std::string& reading) {
  // Number and exact name are tried together, so "50" finds the level numbered 50 as well as
  // another one named "50", and the caller then sees an ambiguity.
  std::vector<int> found;
  std::optional<std::uint32_t> number = LevelNumber(reading);
  for (int j = 0; j <= run.last_level; ++j) {
    bool by_number = number && run.level_numbers[static_cast<std::size_t>(j)] == *number;
    if (by_number || ShownLevelName(run, j) == reading) found.push_back(j);
  }
  // Case is ignored only after the exact pass found nothing. With levels "Sysop" and "SYSOP",
  // typing "Sysop" gives one level, while "sysop" gives both.
  if (!found.empty()) return found;
  for (int j = 0; j <= run.last_level; ++j) {
    if (Folded(ShownLevelName(run, j)) == Folded(reading)) found.push_back(j);
  }
  return found;
}

// Two lines of the same number and name are one level to the operator and to the pass.
std::vector<int> DistinctLevels(const RunState& run, const std::vector<int>& positions) {
  // The first line of a set of twins stands for them all. Without this, a level listed twice could
  // never be chosen, since its number and its name both find two lines.
  std::vector<int> distinct;
  for (int j : positions) {
    bool twin = std::any_of(distinct.begin(), distinct.end(), [&](int k) {
      return run.level_numbers[static_cast<std::size_t>(k)] ==
                 run.level_numbers[static_cast<std::size_t>(j)] &&
             ShownLevelName(run, k) == ShownLevelName(run, j);
    });
    if (!twin) distinct.push_back(j);
  }
  return distinct;
}

std::string LevelLine(const RunState& run, const Reading& reading, int j) {
  return "  " + std::to_string(run.level_numbers[static_cast<std::size_t>(j)]) + " \"" +
         reading.Shown(ShownLevelName(run, j)) + "\"";
}

// Covers both ways a word fails: an empty candidate list means nothing matched, and the board's
// levels are shown instead; otherwise the several matches are shown with a hint for telling them
// apart.
Refusal RefuseLevel(const RunState& run, const Reading& reading, std::string_view typed,
                    const std::vector<int>& candidates) {
  std::vector<std::string> lines;
  std::vector<int> listed = candidates;
  if (candidates.empty()) {
    lines.push_back("no security level " + reading.Word(typed) + " on this board");
    // last_level is -1 for an empty list, which makes the count 0 and leads to "it has none".
    // Twelve levels are still listed; thirteen are not.
    if (static_cast<std::size_t>(run.last_level + 1) > kMostListed) {
      lines.push_back("run veltra --list to see its levels");
      return lines;
    }
    lines.push_back(run.last_level < 0 ? "it has none" : "it has:");
    for (int j = 0; j <= run.last_level; ++j) listed.push_back(j);
  } else {
    // The first operand guards the dereference in the lambda. A word such as "50" that finds one
    // level by number and another by name fails this test and gets the more general wording.
    bool by_number =
        LevelNumber(typed) && std::all_of(candidates.begin(), candidates.end(), [&](int j) {
          return run.level_numbers[static_cast<std::size_t>(j)] == *LevelNumber(typed);
        });
    lines.push_back("--levels " + reading.Word(typed) + " is ambiguous: " +
                    (by_number ? "these levels share its number:" : "it names these levels:"));
  }
  for (int j : listed) lines.push_back(LevelLine(run, reading, j));
  if (!candidates.empty()) {
    // When the candidates share one number, typing that number would only repeat the ambiguity, so
    // the hint then offers the name alone.
    bool one_number = std::all_of(candidates.begin(), candidates.end(), [&](int j) {
      return run.level_numbers[static_cast<std::size_t>(j)] ==
             run.level_numbers[static_cast<std::size_t>(candidates[0])];
    });
    lines.push_back(one_number ? "give the one meant by its exact name, quoted"
                               : "give the one meant by its number or its exact name, quoted");
  }
  return lines;
}

Refusal EmptyItem(const char* option) {
  return {std::string(option) + " has an empty item"};
}

// Each use of the option brings its own comma-separated value. Level tags that were already set
// are kept, unlike protocol tags, which TagProtocols clears first.
Refusal TagLevels(Program& program, const SelectionWords& words, const Reading& reading) {
  RunState& run = program.run;
  for (const std::string& value : words.levels) {
    std::vector<std::string_view> items = Items(value);
    if (items.empty()) return EmptyItem("--levels");
    for (std::string_view item : items) {
      std::vector<int> candidates;
      for (const std::string& text : reading.Of(item)) {
        for (int j : LevelsNamedBy(run, text)) AddOnce(candidates, j);
      }
      candidates = DistinctLevels(run, candidates);
      if (candidates.size() != 1) return RefuseLevel(run, reading, item, candidates);
      // The tag is toggled, not set, so a level named twice, as in "50,50", would lose its tag
      // again without this test.
      if (!program.selection.level_tagged[static_cast<std::size_t>(candidates[0])]) {
        ToggleLevel(program, candidates[0]);
      }
    }
  }
  return {};
}

// ---- Protocols ----

const ProtocolEntry& Protocol(const RunState& run, int i) {
  return run.protocol_table[static_cast<std::size_t>(i)];
}

// An entry shows a letter unless it is an unassigned slot (a blank) or a slot never filled.
bool ShowsLetter(const ProtocolEntry& entry, std::string_view letter) {
  // The comparison is exact in case; Names folds the typed word before it asks.
  return entry.letter != " " && !entry.letter.empty() && entry.letter == letter;
}

// An entry whose name is blank is never found by name, whatever the word folds to.
bool HasName(const ProtocolEntry& entry, std::string_view reading) {
  return !TrimBlanks(entry.name).empty() && Folded(entry.name) == Folded(reading);
}

// A one-character word may match as a letter or as a name, and both count: if "Z" is one entry's
// letter and another's whole name, both become candidates.
bool Names(const ProtocolEntry& entry, const std::string& reading) {
  std::string letter = Folded(reading);
  return (letter.size() == 1 && ShowsLetter(entry, letter)) || HasName(entry, reading);
}

std::string ProtocolLine(const RunState& run, const Reading& reading, int i) {
  const ProtocolEntry& entry = Protocol(run, i);
  std::string line =
      "  " + reading.Shown(entry.letter) + " " + reading.Shown(StripTrailingBlanks(entry.name));
  // Table entries from 11 on are the external protocols, numbered from 1: entry 11 is external
  // protocol 1.
  if (i > 10) line += " (external protocol " + std::to_string(i - 10) + ")";
  return line;
}

// A word that names an external protocol the board's version does not offer.
std::optional<std::string> HiddenExternal(const RunState& run, const Reading& reading,
                                          std::string_view typed) {
  // With last_protocol above 10 the externals are in the table itself and the ordinary search
  // covers them. Otherwise the hidden slots are searched, and the first assigned one that fits is
  // explained to the operator.
  if (run.last_protocol > 10) return std::nullopt;
  for (std::size_t k = 0; k < run.hidden_externals.size(); ++k) {
    const ProtocolEntry& entry = run.hidden_externals[k];
    if (entry.letter == " ") continue;
    for (const std::string& text : reading.Of(typed)) {
      if (!Names(entry, text)) continue;
      return "protocol " + reading.Word(typed) + " is external protocol " + std::to_string(k + 1) +
             " (" + reading.Shown(entry.name) + "), which this board does not offer: Wildcat! " +
             reading.Shown(run.board_version_text) +
             " has no external protocols (they need version 3.50 or later)";
    }
  }
  return std::nullopt;
}

// How to name one of protocols that a word names together: by the name, unless they share it.
std::string ProtocolHint(const RunState& run, const std::vector<int>& candidates) {
  // Compares one field of every candidate with that of the first, so the list must not be empty.
  auto same = [&](auto field) {
    return std::all_of(candidates.begin(), candidates.end(), [&](int i) {
      return field(Protocol(run, i)) == field(Protocol(run, candidates[0]));
    });
  };
  bool one_name = same([](const ProtocolEntry& e) { return Folded(e.name); });
  bool one_letter = same([](const ProtocolEntry& e) { return e.letter; });
  // Tested before the single cases: with both letter and name shared, no typed word could separate
  // the candidates. If only the letter is shared, as with two entries under "Z", the name is
  // advised.
  if (one_name && one_letter)
    return "they cannot be told apart here: tag the one meant on the screens";
  return one_name ? "give the one meant by its letter" : "give the one meant by its name";
}

Refusal RefuseProtocol(const RunState& run, const Reading& reading, std::string_view typed,
                       const std::vector<int>& candidates) {
  std::vector<std::string> lines;
  std::vector<int> listed = candidates;
  if (candidates.empty()) {
    // The explanation for a hidden external replaces the list, because the word is a real protocol
    // of the board and not a typing mistake.
    if (std::optional<std::string> hidden = HiddenExternal(run, reading, typed)) {
      return {*hidden};
    }
    lines.push_back("no protocol " + reading.Word(typed) + " in this board's list; it has:");
    for (int i = 0; i <= run.last_protocol; ++i) {
      // Asking an entry about its own letter leaves just the test that it has one, so unassigned
      // and unfilled slots stay out of the list.
      if (ShowsLetter(Protocol(run, i), Protocol(run, i).letter)) listed.push_back(i);
    }
  } else {
    lines.push_back("--protocols " + reading.Word(typed) + " is ambiguous: it names these:");
  }
  for (int i : listed) lines.push_back(ProtocolLine(run, reading, i));
  if (!candidates.empty()) lines.push_back(ProtocolHint(run, candidates));
  return lines;
}

Refusal TagProtocols(RunState& run, const SelectionWords& words, const Reading& reading) {
  // Clears the whole table, entries beyond last_protocol included, so afterwards only protocols
  // named here are tagged. With no words given, none is.
  for (auto& entry : run.protocol_table) entry.tagged = false;
  for (const std::string& value : words.protocols) {
    std::vector<std::string_view> items = Items(value);
    if (items.empty()) return EmptyItem("--protocols");
    for (std::string_view item : items) {
      std::vector<int> candidates;
      for (const std::string& text : reading.Of(item)) {
        for (int i = 0; i <= run.last_protocol; ++i) {
          if (Names(Protocol(run, i), text)) AddOnce(candidates, i);
        }
      }
      if (candidates.size() != 1) return RefuseProtocol(run, reading, item, candidates);
      // Setting the flag twice changes nothing, so a protocol named twice needs no test as a level
      // does.
      run.protocol_table[static_cast<std::size_t>(candidates[0])].tagged = true;
    }
  }
  return {};
}

// ---- The replacement ----

// The menu entries a word names by their name (entries the menu offers under a letter).
std::vector<int> MenuEntriesNamed(const RunState& run, std::string_view typed,
                                  const Reading& reading) {
  std::vector<int> named;
  for (const std::string& text : reading.Of(typed)) {
    // Starts at 1 because entry 0 stands for unknown codes, and index 0 means "no replacement" to
    // the callers.
    for (int i = 1; i <= run.last_protocol; ++i) {
      if (MenuOffers(run, i) && HasName(Protocol(run, i), text)) AddOnce(named, i);
    }
  }
  return named;
}

// The replacement a protocol's name gives: the entry, if the menu's own rule chooses it by
// its letter (an external protocol sharing a built-in's letter is never chosen on the screen,
// so not here either); 0 when it gives none, with `refusal` set when the name cannot give one.
int ReplacementNamed(const RunState& run, std::string_view typed, const Reading& reading,
                     Refusal& refusal) {
  std::vector<int> named = MenuEntriesNamed(run, typed, reading);
  // Returns 0 with `refusal` still empty: no name fits, and ChooseReplacement goes on to look for
  // another explanation.
  if (named.empty()) return 0;
  if (named.size() > 1) {
    std::vector<std::string> lines = {"--to " + reading.Word(typed) +
                                      " is ambiguous: it names these:"};
    for (int i : named) lines.push_back(ProtocolLine(run, reading, i));
    lines.push_back("give the one meant by its letter");
    refusal = lines;
    return 0;
  }
  const ProtocolEntry& entry = Protocol(run, named[0]);
  // The name is turned into its letter and put through the menu's choice. If entries 3 and 12 both
  // show "Z" and the menu picks 3, naming entry 12 is refused rather than silently giving 3.
  int chosen = MenuChoice(run, entry.letter);
  if (chosen != named[0]) {
    refusal = {"--to " + reading.Word(typed) + ": the menu chooses " +
               reading.Shown(StripTrailingBlanks(Protocol(run, chosen).name)) + " by the letter " +
               reading.Shown(entry.letter) + " it shares, so " +
               reading.Shown(StripTrailingBlanks(entry.name)) + " cannot be the replacement"};
    return 0;
  }
  return chosen;
}

Refusal ChooseReplacement(RunState& run, int& replacement_index, std::string_view typed,
                          const Reading& reading) {
  std::string offered = OfferedLetters(run);
  std::string key = Folded(typed);
  // Cleared first, so that a refusal leaves 0 and not an earlier choice.
  replacement_index = 0;
  // A one-character word is a letter first.
  if (key.size() == 1 && offered.find(key) != std::string::npos) {
    replacement_index = MenuChoice(run, key);
  }
  // Also reached by a one-character word that is no offered letter, since it may still be a
  // protocol's whole name.
  if (replacement_index == 0) {
    Refusal refusal;
    replacement_index = ReplacementNamed(run, typed, reading, refusal);
    // Must come before the test of the index: an ambiguous or shadowed name also gives 0, and its
    // own message would be lost to the general one below.
    if (!refusal.empty()) return refusal;
  }
  if (replacement_index != 0) return {};
  if (std::optional<std::string> hidden = HiddenExternal(run, reading, typed)) {
    return {"--to: " + *hidden};
  }
  std::string letters;
  for (std::size_t k = 0; k < offered.size(); ++k) {
    // A letter two entries show is offered once.
    if (offered.find(offered[k]) == k)
      letters += std::string(letters.empty() ? "" : " ") + offered[k];
  }
  return {"--to " + reading.Word(typed) +
          (key.size() == 1 ? ": the replacement menu offers no such letter"
                           : ": the replacement menu offers no protocol of that name") +
          "; it offers " + reading.Shown(letters) + " (veltra --list shows their names)"};
}

}  // namespace

// Drops the four characters "( )-" in front of the name and the blanks behind it: "( )-SYSOP  "
// gives "SYSOP", and a line of four characters or fewer gives an empty name. The position is not
// checked here; it must lie within level_list.
std::string ShownLevelName(const RunState& run, int position) {
  const std::string& line = run.level_list[static_cast<std::size_t>(position)];
  return StripTrailingBlanks(line.size() > 4 ? std::string_view(line).substr(4) : "");
}

// An empty result means every word was taken. After a refusal the later steps do not run, so the
// selection may be half made and should not be used for an update.
std::vector<std::string> ApplyCommandSelection(Program& program, const SelectionWords& words,
                                               const platform::TerminalCharset& charset) {
  Reading reading(charset);
  Refusal refusal = TagLevels(program, words, reading);
  if (refusal.empty()) refusal = TagProtocols(program.run, words, reading);
  if (refusal.empty()) {
    refusal = ChooseReplacement(program.run, program.selection.replacement_index, words.replacement,
                                reading);
  }
  return refusal;
}

}  // namespace veltra
