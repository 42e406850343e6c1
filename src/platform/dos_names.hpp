// DOS rules for names: case-blind comparison, the * and ? wildcards of find first/next, and
// which entries a search attribute lets through.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltra::platform {

// Names compared as DOS does, ignoring the case of the letters A-Z.
bool SameDosName(std::string_view a, std::string_view b);

bool HasWildcards(std::string_view pattern);

// Whether a directory entry matches a find-first pattern. The name and the extension (after
// the last dot) are matched apart: * matches any run of characters, ? one character or, at the
// end of the name or extension, none (so FOO?????.DAT matches FOO.DAT). A pattern without an
// extension matches only names without one, except * alone, which matches everything. Host
// names may be longer than 8.3; they match by the same rules.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// Whether find first/next with this search attribute returns an entry with these attributes:
// hidden, system and directory entries only when their bits are asked for; read-only and
// archive never matter; volume labels only when asked for alone.
bool SearchAdmits(std::uint8_t search_attributes, std::uint8_t entry_attributes);

}  // namespace veltra::platform
