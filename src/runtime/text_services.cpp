/*
 * Converts between numbers and text and trims, cuts or pads byte strings, keeping no state between
 * calls. Number parsing stops quietly at the first character that does not fit, whereas a value
 * too large for its result type is thrown as an overflow failure. Both integer conversions share
 * one rounding step and then apply their own range check.
 */
#include "runtime/text_services.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ascii.hpp"
#include "platform/failure.hpp"

namespace veltra {

using platform::PlatformFailure;

std::string PlainNumberText(std::int64_t value) {
  return std::to_string(value);
}

std::string NumberText(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string FixedTwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Copies the accepted characters into a clean string for strtod: "  1.5D3x" becomes "1.5e3" and
// gives 1500.
double TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  std::string numeric;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) numeric += text[i++];
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') numeric += text[i++], digits = true;
  if (i < text.size() && text[i] == '.') {
    numeric += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') numeric += text[i++], digits = true;
  }
  // A sign or a point without any digit counts as no number.
  if (!digits) return 0.0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    // strtod does not take D as an exponent mark, so either letter is rewritten as e.
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool exponent_digits = false;
    // The size limit leaves room for five characters after the e, a sign included; further digits
    // are ignored.
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && exponent.size() < 6) {
      exponent += text[j++];
      exponent_digits = true;
    }
    // An exponent mark without digits is dropped, so "2E+" gives 2.
    if (exponent_digits) numeric += exponent;
  }
  double value = std::strtod(numeric.c_str(), nullptr);
  if (!std::isfinite(value)) throw PlatformFailure(platform::kOverflow);
  return value;
}

namespace {

double RoundHalfEven(double value) {
  // NaN has to stop here, because it would pass both range comparisons in the callers and reach
  // the cast.
  if (!std::isfinite(value)) throw PlatformFailure(platform::kOverflow);
  return std::nearbyint(value);  // the default rounding mode sends a half to the even neighbour
}

}  // namespace

std::int16_t RoundToInteger(double value) {
  double rounded = RoundHalfEven(value);
  // The range is tested after rounding: 32767.4 passes as 32767, but 32767.5 rounds to 32768 and
  // fails.
  if (rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    throw PlatformFailure(platform::kOverflow);
  }
  return static_cast<std::int16_t>(rounded);
}

std::int32_t RoundToLong(double value) {
  double rounded = RoundHalfEven(value);
  if (rounded < std::numeric_limits<std::int32_t>::min() ||
      rounded > std::numeric_limits<std::int32_t>::max()) {
    throw PlatformFailure(platform::kOverflow);
  }
  return static_cast<std::int32_t>(rounded);
}

std::string StripTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string LeftPart(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, count));
}

std::string RightPart(std::string_view text, std::size_t count) {
  // Comparing first keeps the unsigned subtraction from wrapping when the text is shorter than the
  // count.
  return count >= text.size() ? std::string(text) : std::string(text.substr(text.size() - count));
}

std::string PadOrCut(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

}  // namespace veltra
