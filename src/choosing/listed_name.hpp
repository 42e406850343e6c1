// How --list writes a board's name in its name field, and how a batch word given in that form
// is read back, so that a field copied from the listing names the same entry.
//
// The form: the name's glyphs in the terminal's character set; a control code, a glyph the
// character set cannot show, a double quote, a comma and a backslash before an x written as
// \xHH (the code page 437 code); the whole in double quotes when it is empty or holds a blank.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal_charset.hpp"

namespace veltra {

std::string ListedName(const platform::TerminalCharset& charset, std::string_view board_text);

// The board text a word in the listing's form stands for: the quotes around it taken off and
// each \xHH taken as that code; nullopt when the word is not in that form (no quotes and no
// \xHH) or a part of it is no text in the character set.
std::optional<std::string> ReadListedName(const platform::TerminalCharset& charset,
                                          std::string_view typed);

}  // namespace veltra
