// Text and number operations of the console platform, on byte strings of code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veltra {

// Decimal text with one leading blank when not negative: 9 gives " 9", -3 gives "-3".
std::string NumberText(std::int64_t value);
// The same without the leading blank.
std::string PlainNumberText(std::int64_t value);
// The pattern "#.##": at least one integer digit, a point and two decimals, rounded.
std::string FixedTwoDecimals(double value);
// The leading numeric part of a text (blanks in front skipped), 0 when there is none.
double TextToNumber(std::string_view text);
// Round to the nearest integer, a half going to the even neighbour. A result outside the
// 16-bit (or 32-bit) signed range is an overflow failure.
std::int16_t RoundToInteger(double value);
std::int32_t RoundToLong(double value);
std::string StripTrailingBlanks(std::string_view text);
std::string LeftPart(std::string_view text, std::size_t count);
std::string RightPart(std::string_view text, std::size_t count);
// Pads with blanks or cuts to exactly `width` characters.
std::string PadOrCut(std::string_view text, std::size_t width);

}  // namespace veltra
