// Names and environment strings between the program's code page 437 bytes and the UTF-16 of
// the Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace veltra::platform {

// Bytes 80h-FFh become their code page 437 characters; the rest are ASCII and stay as they are
// (so a control byte in a name reaches Windows, which refuses the name).
std::wstring WideFromDos(std::string_view bytes);

// The inverse; a character that code page 437 lacks becomes '?', which no file name holds.
std::string DosFromWide(std::wstring_view wide);

}  // namespace veltra::platform
