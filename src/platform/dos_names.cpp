#include "platform/dos_names.hpp"

#include <algorithm>

#include "platform/dos.hpp"

namespace veltra::platform {

namespace {

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One field of a name (the part before or after the last dot) against a field of a pattern.
bool MatchesField(std::string_view pattern, std::string_view field) {
  if (pattern.empty()) return field.empty();
  char head = pattern.front();
  if (head == '*') {
    for (std::size_t skip = 0; skip <= field.size(); ++skip) {
      if (MatchesField(pattern.substr(1), field.substr(skip))) return true;
    }
    return false;
  }
  if (head == '?') {
    // A ? past the end of the field matches the blank padding of an 8.3 name.
    if (field.empty()) return MatchesField(pattern.substr(1), field);
    return MatchesField(pattern.substr(1), field.substr(1));
  }
  return !field.empty() && UpperAscii(head) == UpperAscii(field.front()) &&
         MatchesField(pattern.substr(1), field.substr(1));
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
                    [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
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
