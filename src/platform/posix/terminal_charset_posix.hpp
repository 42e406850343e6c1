// The terminal's character set on POSIX for a codeset the locale names.
#pragma once

#include <string>

#include "platform/terminal_charset.hpp"

namespace veltra::platform {

// UTF-8 and code page 437 as such; any other codeset (ISO-8859-1, say) through iconv, character
// by character; one iconv does not know (or none) as ASCII.
TerminalCharset CharsetForCodeset(const std::string& codeset);

}  // namespace veltra::platform
