// The 256 glyphs of code page 437 as UTF-8, with 00h-1Fh and 7Fh shown as the PC shows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltra::platform::cp437 {

std::string_view Utf8(std::uint8_t code);

}  // namespace veltra::platform::cp437
