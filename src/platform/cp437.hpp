// The 256 glyphs of code page 437 as UTF-8, with 00h-1Fh and 7Fh shown as the PC shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace veltra::platform::cp437 {

std::string_view Utf8(std::uint8_t code);

// The same glyph as one UTF-16 code unit (every glyph of the table lies in the first plane).
char16_t Utf16(std::uint8_t code);

// The code whose glyph is this character, when there is one.
std::optional<std::uint8_t> FromUtf16(char16_t character);

}  // namespace veltra::platform::cp437
