#include "platform/dos_names.hpp"

#include <algorithm>

#include "platform/ascii.hpp"
#include "platform/dos.hpp"

namespace veltra::platform {

namespace {

// One field of a name (the part before or after the last dot) against a field of a pattern.
// A * matches any run of characters; a ? matches one, or nothing once the field has ended
// (the blank padding of a short 8.3 name). Only a * offers a choice, so on a mismatch the
// match goes back to the last * and lets it take one character more: the time stays in
// proportion to the two lengths multiplied, however many * a name holds.
bool MatchesField(std::string_view pattern, std::string_view field) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t p = 0;
  std::size_t f = 0;
  std::size_t star = kNone;
  std::size_t star_field = 0;
  for (;;) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_field = f;
    } else if (p < pattern.size() && f < field.size() &&
               (pattern[p] == '?' || ascii::ToUpper(pattern[p]) == ascii::ToUpper(field[f]))) {
      ++p;
      ++f;
    } else if (p < pattern.size() && f == field.size() && pattern[p] == '?') {
      ++p;
    } else if (p == pattern.size() && f == field.size()) {
      return true;
    } else if (star != kNone && star_field < field.size()) {
      p = star + 1;
      f = ++star_field;
    } else {
      return false;
    }
  }
}

struct Fields {
  std::string_view base;
  std::string_view extension;
};

// A dot that begins the name (a hidden host file) does not start an extension.
Fields SplitAtLastDot(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii::ToUpper(x) == ascii::ToUpper(y); });
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*") return true;
  Fields want = SplitAtLastDot(pattern);
  Fields have = SplitAtLastDot(name);
  return MatchesField(want.base, have.base) && MatchesField(want.extension, have.extension);
}

bool SearchAdmits(std::uint8_t search_attributes, std::uint8_t entry_attributes) {
  if (entry_attributes & attribute::kVolumeLabel) {
    return search_attributes == attribute::kVolumeLabel;
  }
  constexpr std::uint8_t kSpecial = attribute::kHidden | attribute::kSystem | attribute::kDirectory;
  return (entry_attributes & kSpecial & ~search_attributes) == 0;
}

}  // namespace veltra::platform
