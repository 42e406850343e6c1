/*
 * Makes a random board, reads back what the program's lists show of it, picks a selection from
 * those lists and phrases it as batch words. RandomBoard's result goes through ShowBoard, and the
 * ShownBoard that comes out is the common ground for RandomSelection, WordsFor and WordsAreClear.
 * One random generator is passed through every drawing step, so adding, dropping or moving a draw
 * changes the cases that come after it. LevelsNamed and ProtocolsNamed hold the matching rules;
 * WordsFor uses them to choose forms and WordsAreClear to foretell a refusal.
 */
#include "batch_words_board.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "boardfiles/board_configuration.hpp"
#include "boardfiles/security_levels.hpp"
#include "choosing/command_selection.hpp"
#include "platform/ascii.hpp"
#include "platform/cp437.hpp"
#include "platform/terminal_charset.hpp"
#include "runtime/printable.hpp"
#include "runtime/text_services.hpp"
#include "testkit/board_run.hpp"

namespace veltra::testkit {

namespace {

using Random = std::mt19937;

// Both ends of the distribution are inclusive, hence the minus one: Pick(random, 10) gives 0 to 9.
// `below` must be at least 1, so callers that pick from a list need a list that is not empty.
int Pick(Random& random, int below) {
  return std::uniform_int_distribution<int>(0, below - 1)(random);
}

// With percent 30 the draws 0 to 29 out of 0 to 99 count as true.
bool Chance(Random& random, int percent) {
  return Pick(random, 100) < percent;
}

template <typename T>
const T& OneOf(Random& random, const std::vector<T>& items) {
  return items[static_cast<std::size_t>(Pick(random, static_cast<int>(items.size())))];
}

// Level names as boards hold them: case twins, blanks before and after, code page 437
// letters (E1h is the sharp s, 8Eh an A with umlaut), a PC glyph below 20h, names that read
// as numbers, an empty one. No comma: a comma separates the items of a list.
const std::vector<std::string> kLevelNames = {
    "Normal", "NORMAL",  "normal",  " Normal",   "Normal  ",    "New User", "new user", "Sysop",
    "SYSOP",  "Sub\xE1", "SUB\xE1", "\x8Eltere", "\x01Smile",   "20",       "100",      "",
    "Twit",   " Twit ",  "Gold",    "Gold ",     "Sub\xC3\xA1", "Sub\xA0"};

// Case twins, a leading blank and a one-letter name: "Q" can be one protocol's name and another's
// letter, so that the word q names both.
const std::vector<std::string> kExternalNames = {"HS/Link", "Zmodem",  "zmodem", "Lynx",
                                                 "Sub\xE1", "MPt",     " Puma",  "Q",
                                                 "UNKNOWN", "BiModem", "Ascii"};
const std::string kExternalLetters = "SXZA?09HMLQRz";

// A name of up to `room` characters drawn from a few that trip matching: letters in both cases,
// blanks, digits, code page 437 letters (and their case partners ü 81h and Ü 9Ah).
std::string RandomName(Random& random, int room) {
  // The blank stands here twice, so it comes up in 2 of 12 draws, which makes leading, trailing
  // and blank-only names more frequent.
  static const std::string kCharacters = "aAbB  19\xE1\x81\x9A\x8E";
  std::string name;
  for (int n = Pick(random, room + 1); n > 0; --n) {
    name +=
        kCharacters[static_cast<std::size_t>(Pick(random, static_cast<int>(kCharacters.size())))];
  }
  return name;
}

// A quarter of the draws are 0, 10, up to 90, a quarter 10000 to 65535 (the top of 16 bits), and
// the other half 0 to 9999.
std::uint16_t RandomNumber(Random& random) {
  switch (Pick(random, 4)) {
    case 0:
      return static_cast<std::uint16_t>(Pick(random, 10) * 10);  // shared numbers likely
    case 1:
      return static_cast<std::uint16_t>(10000 + Pick(random, 55536));
    default:
      return static_cast<std::uint16_t>(Pick(random, 10000));
  }
}

void AddRandomUsers(Random& random, Board& board) {
  // "Stranger" comes neither from kLevelNames nor from RandomName, so some users can hold a level
  // that no drawn line names. The board's levels have to be in place before this runs, since the
  // other names are taken from them.
  std::vector<std::string> levels = {"Stranger", "normal"};
  for (const BoardLevel& level : board.levels) levels.push_back(level.name);
  int users = 10 + Pick(random, 40);
  for (int u = 0; u < users; ++u) {
    BoardUser user;
    user.name = "USER " + std::to_string(u);
    user.level = OneOf(random, levels);
    user.protocol = static_cast<std::uint8_t>(Pick(random, 26));
    if (Chance(random, 5)) user.status = 1;
    board.AddUser(user);
  }
}

// Blanks inside the text stay: " New User " becomes "NEW USER". A text of blanks alone has to
// return early, because substr would throw on the npos start.
std::string Folded(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return ascii::ToUpper(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The board texts a word stands for: its glyphs, and where the host passes bytes, the bytes.
std::vector<std::string> Readings(const std::string& word, bool typed_as_bytes) {
  std::vector<std::string> readings;
  // A word without a code page 437 form gives no reading here; if the host passes characters, the
  // result is then empty and the word names nothing.
  if (auto glyphs = platform::Cp437FromUtf8(word)) readings.push_back(*glyphs);
  // Plain ASCII reads the same both ways and is kept once. The bytes C3h A1h after "Sub" give two
  // readings, "Sub\xA0" for the accented a and the bytes themselves, and kLevelNames has a level
  // for each.
  if (typed_as_bytes && (readings.empty() || readings[0] != word)) readings.push_back(word);
  return readings;
}

// The limit of five digits keeps stoul from overflowing. Blanks around and leading zeros are
// accepted, so " 020 " is 20, while "000020" is no number.
std::optional<std::uint32_t> NumberIn(const std::string& text) {
  std::string digits = Folded(text);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != digits.npos)
    return std::nullopt;
  return static_cast<std::uint32_t>(std::stoul(digits));
}

// The levels a word names: number or exact name, else the one name equal but for case and
// blanks; two lines alike in number and name count once.
std::set<std::pair<std::uint32_t, std::string>> LevelsNamed(const ShownBoard& shown,
                                                            const std::string& word,
                                                            bool typed_as_bytes) {
  std::set<std::pair<std::uint32_t, std::string>> named;
  // Each reading settles exact against folded for itself, and the results are united. An exact hit
  // in one reading therefore does not hide a folded hit in the other.
  for (const std::string& reading : Readings(word, typed_as_bytes)) {
    std::set<std::pair<std::uint32_t, std::string>> exact;
    std::set<std::pair<std::uint32_t, std::string>> folded;
    for (const ShownLevel& level : shown.levels) {
      // Number and exact name rank alike: "20" names both a level numbered 20 and a level called
      // "20". With "Normal" and "NORMAL" on the board, "NORMAL" hits one exactly, while "nORMAL"
      // has no exact hit and falls back to both. An empty optional compares unequal to any number.
      if (NumberIn(reading) == level.number || level.name == reading)
        exact.insert({level.number, level.name});
      if (Folded(level.name) == Folded(reading)) folded.insert({level.number, level.name});
    }
    named.merge(exact.empty() ? folded : exact);
  }
  return named;
}

// Entries are told apart by their table index, so two protocols with the same letter or name count
// as two. Unlike levels, an exact name has no precedence: "Zmodem" beside "zmodem" is ambiguous
// however it is typed.
std::set<int> ProtocolsNamed(const ShownBoard& shown, const std::string& word,
                             bool typed_as_bytes) {
  std::set<int> named;
  for (const std::string& reading : Readings(word, typed_as_bytes)) {
    for (const ShownProtocol& protocol : shown.protocols) {
      bool by_letter = Folded(reading).size() == 1 && protocol.letter == Folded(reading);
      // The check for an empty name keeps a blank word from naming a protocol without a name.
      bool by_name = !Folded(protocol.name).empty() && Folded(protocol.name) == Folded(reading);
      if (by_letter || by_name) named.insert(protocol.entry);
    }
  }
  return named;
}

std::string MixedCase(Random& random, const std::string& text) {
  std::string mixed = text;
  for (char& c : mixed) {
    // Flipping bit 20h swaps the case of an ASCII letter (A is 41h, a is 61h); on a digit or a
    // blank it would make another character, hence the letter test first.
    if (ascii::IsLetter(c) && Chance(random, 50)) c = static_cast<char>(c ^ 0x20);
  }
  return mixed;
}

std::string LevelWord(Random& random, const ShownBoard& shown, int position, bool bytes) {
  const ShownLevel& level = shown.levels[static_cast<std::size_t>(position)];
  std::vector<std::string> forms = {std::to_string(level.number)};
  // A level whose name is blank can be given by its number alone.
  if (!Folded(level.name).empty()) {
    forms.push_back(TypedGlyphs(level.name));
    forms.push_back(" " + TypedGlyphs(MixedCase(random, Folded(level.name))) + "  ");
    if (bytes) forms.push_back(level.name);
  }
  std::shuffle(forms.begin(), forms.end(), random);
  auto names_it_alone = [&](const std::string& word) {
    auto named = LevelsNamed(shown, word, bytes);
    return named.size() == 1 && *named.begin() == std::pair(level.number, level.name);
  };
  // Mostly a word that names this level alone, when there is one; else any form that names
  // it among others (a refusal), never one that names another level alone.
  if (Chance(random, 80)) {
    for (const std::string& word : forms) {
      if (names_it_alone(word)) return word;
    }
  }
  // A form may miss its own level. If level 60 is called "100" and another level has the number
  // 100, " 100  " is an exact hit on that number, the folded name is passed over, and the word
  // means the other level. Such a form is skipped here, as it would make a valid run with a
  // different selection instead of a refusal.
  for (const std::string& word : forms) {
    auto named = LevelsNamed(shown, word, bytes);
    if (named.count({level.number, level.name}) == 1) return word;
  }
  return std::to_string(level.number);
}

std::string ProtocolWord(Random& random, const ShownBoard& shown, int entry, bool bytes) {
  // The entry must be among the shown protocols, since the pointer is dereferenced below.
  // RandomSelection takes its entries from that list, or 0 if it draws none.
  const ShownProtocol* protocol = nullptr;
  for (const ShownProtocol& p : shown.protocols) {
    if (p.entry == entry) protocol = &p;
  }
  std::vector<std::string> forms = {MixedCase(random, protocol->letter)};
  if (!Folded(protocol->name).empty()) {
    forms.push_back(TypedGlyphs(MixedCase(random, protocol->name)));
  }
  std::shuffle(forms.begin(), forms.end(), random);
  if (Chance(random, 80)) {
    for (const std::string& word : forms) {
      if (ProtocolsNamed(shown, word, bytes) == std::set<int>{entry}) return word;
    }
  }
  return forms[0];
}

// Items joined into one value or spread over several options.
std::vector<std::string> Spread(Random& random, const std::vector<std::string>& items) {
  // The items "20", "Gold" and "0" may become "20,Gold" and "0". Order is kept, and the first item
  // opens a value, so back() has something to append to.
  std::vector<std::string> values;
  for (const std::string& item : items) {
    if (values.empty() || Chance(random, 40)) {
      values.push_back(item);
    } else {
      values.back() += "," + item;
    }
  }
  return values;
}

}  // namespace

// Pressing on entry 0 takes its tag away, so it is toggled just when it is not selected: {10, 11}
// gives {0, 10, 11}, and {0, 3} gives {3}. Ascending entries stay ascending.
std::vector<int> Selection::ProtocolToggles() const {
  std::vector<int> toggles;
  bool unknown =
      std::find(protocol_entries.begin(), protocol_entries.end(), 0) != protocol_entries.end();
  if (!unknown) toggles.push_back(0);
  for (int entry : protocol_entries) {
    if (entry != 0) toggles.push_back(entry);
  }
  return toggles;
}

std::string TypedGlyphs(const std::string& board_text) {
  std::string typed;
  // Each byte is turned into a glyph by itself, even where two bytes would form one UTF-8
  // character. The cast keeps bytes from 80h up from turning negative where char is signed.
  for (char c : board_text) typed += platform::cp437::Utf8(static_cast<std::uint8_t>(c));
  return typed;
}

Board RandomBoard(Random& random) {
  Board board;
  board.version = Chance(random, 80) ? "3.50" : "3.00";
  // One board in ten has 100 levels, far more than there are names in kLevelNames, so repeated
  // names are certain to be common there; the rest have 1 to 14.
  int levels = Chance(random, 10) ? 100 : 1 + Pick(random, 14);
  for (int i = 0; i < levels; ++i) {
    board.AddLevel(RandomNumber(random),
                   Chance(random, 25) ? RandomName(random, 10) : OneOf(random, kLevelNames));
  }
  for (int k = 1; k <= 10; ++k) {
    if (Chance(random, 50)) continue;
    board.SetExternal(k,
                      kExternalLetters[static_cast<std::size_t>(
                          Pick(random, static_cast<int>(kExternalLetters.size())))],
                      Chance(random, 25) ? RandomName(random, 12) : OneOf(random, kExternalNames));
  }
  AddRandomUsers(random, board);
  return board;
}

ShownBoard ShowBoard(const Board& board) {
  BoardRun probe;
  probe.Write(board);
  probe.StartUp();
  probe.RunTrapped([](Program& program) {
    ReadBoardConfiguration(program);
    ReadSecurityLevels(program);
  });
  // This refers to state inside the probe, so all that is needed is copied into `shown` before the
  // probe goes away. last_level and last_protocol are the last valid indexes, not counts.
  RunState& run = probe.run();
  ShownBoard shown;
  for (int j = 0; j <= run.last_level; ++j) {
    shown.levels.push_back(
        {run.level_numbers[static_cast<std::size_t>(j)], ShownLevelName(run, j)});
  }
  for (int i = 0; i <= run.last_protocol; ++i) {
    const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(i)];
    if (entry.letter != " " && !entry.letter.empty()) {
      shown.protocols.push_back({i, entry.letter, StripTrailingBlanks(entry.name)});
      // Entry 0 can be tagged in the list but is not offered as a replacement. The range from 0 to
      // Z also lets in the signs between 9 and A, such as ?, and leaves out lower-case letters. A
      // letter held by two entries is added twice and so is drawn more often.
      bool offered = i > 0 && entry.letter[0] >= '0' && entry.letter[0] <= 'Z';
      if (offered) shown.offered_letters += entry.letter;
    }
  }
  return shown;
}

// Needs at least one shown level and one offered letter, as Pick cannot draw from nothing;
// CheckSeed leaves boards without levels out beforehand.
Selection RandomSelection(Random& random, const ShownBoard& shown) {
  Selection selection;
  for (int j = 0; j < static_cast<int>(shown.levels.size()); ++j) {
    if (Chance(random, 30)) selection.level_positions.push_back(j);
  }
  if (selection.level_positions.empty()) {
    selection.level_positions.push_back(Pick(random, static_cast<int>(shown.levels.size())));
  }
  for (const ShownProtocol& protocol : shown.protocols) {
    if (Chance(random, 30)) selection.protocol_entries.push_back(protocol.entry);
  }
  if (selection.protocol_entries.empty()) selection.protocol_entries.push_back(0);
  selection.letter = shown.offered_letters[static_cast<std::size_t>(
      Pick(random, static_cast<int>(shown.offered_letters.size())))];
  return selection;
}

BatchWords WordsFor(Random& random, const ShownBoard& shown, const Selection& selection) {
  BatchWords words;
  // Drawn before the words, because it decides which forms are allowed and how many levels a form
  // names.
  words.typed_as_bytes = Chance(random, 70);
  std::vector<std::string> levels;
  for (int j : selection.level_positions) {
    levels.push_back(LevelWord(random, shown, j, words.typed_as_bytes));
  }
  std::vector<std::string> protocols;
  for (int entry : selection.protocol_entries) {
    protocols.push_back(ProtocolWord(random, shown, entry, words.typed_as_bytes));
  }
  words.levels = Spread(random, levels);
  words.protocols = Spread(random, protocols);
  words.replacement = std::string(1, selection.letter);
  if (Chance(random, 30)) words.replacement = MixedCase(random, words.replacement);
  // Now and then a letter the menu does not offer, which is to be refused.
  std::string absent = Chance(random, 50) ? "?" : "W";
  // An external protocol may bring ? into the menu, so the letter is swapped in only after
  // checking that it is not offered.
  if (Chance(random, 5) && shown.offered_letters.find(absent) == std::string::npos) {
    words.replacement = absent;
  }
  return words;
}

bool WordsAreClear(const ShownBoard& shown, const BatchWords& words) {
  auto items = [](const std::vector<std::string>& values) {
    std::vector<std::string> all;
    for (const std::string& value : values) {
      std::size_t start = 0;
      // For "20,Gold" the loop adds "20" and moves start to 3, and the line after it adds "Gold".
      // Empty items are kept, and blanks too, since an exact level name may depend on them.
      for (std::size_t comma; (comma = value.find(',', start)) != value.npos; start = comma + 1)
        all.push_back(value.substr(start, comma - start));
      all.push_back(value.substr(start));
    }
    return all;
  };
  for (const std::string& word : items(words.levels)) {
    if (LevelsNamed(shown, word, words.typed_as_bytes).size() != 1) return false;
  }
  for (const std::string& word : items(words.protocols)) {
    if (ProtocolsNamed(shown, word, words.typed_as_bytes).size() != 1) return false;
  }
  std::string letter = Folded(words.replacement);
  // The length test is needed because find would accept an empty text, or two letters that happen
  // to stand side by side in offered_letters.
  return letter.size() == 1 && shown.offered_letters.find(letter) != std::string::npos;
}

// Selected levels are printed as list positions counted from 0, not as level numbers, and
// protocols as table indexes.
std::string Describe(const ShownBoard& shown, const Selection& selection, const BatchWords& words) {
  std::string text = "levels:";
  for (const ShownLevel& level : shown.levels)
    text += " " + std::to_string(level.number) + "'" + Printable(level.name) + "'";
  text += "\nprotocols:";
  for (const ShownProtocol& p : shown.protocols)
    text +=
        " " + std::to_string(p.entry) + ":" + Printable(p.letter) + "'" + Printable(p.name) + "'";
  text += "\nselected levels:";
  for (int j : selection.level_positions) text += " " + std::to_string(j);
  text += "; protocols:";
  for (int i : selection.protocol_entries) text += " " + std::to_string(i);
  text += "; letter " + std::string(1, selection.letter) + "\nwords:";
  for (const std::string& w : words.levels) text += " --levels '" + Printable(w) + "'";
  for (const std::string& w : words.protocols) text += " --protocols '" + Printable(w) + "'";
  text += " --to '" + Printable(words.replacement) + "'";
  text += words.typed_as_bytes ? " (bytes too)" : " (characters only)";
  return text;
}

}  // namespace veltra::testkit
