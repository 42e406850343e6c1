#include "platform/ascii.hpp"

#include <gtest/gtest.h>

namespace veltra {
namespace {

TEST(Ascii, OnlyAToZInEitherCaseAreLettersAndOnlyTheyChangeCase) {
  for (int code = 0; code < 256; ++code) {
    char c = static_cast<char>(code);
    bool lower = code >= 'a' && code <= 'z';
    bool upper = code >= 'A' && code <= 'Z';
    EXPECT_EQ(ascii::IsLetter(static_cast<unsigned char>(c)), lower || upper) << code;
    EXPECT_EQ(ascii::ToUpper(c), lower ? static_cast<char>(code - 32) : c) << code;
  }
  // Bytes above 7Fh (PC graphics and accented letters) are left as they are.
  EXPECT_EQ(ascii::ToUpper("az\x84zq"), "AZ\x84ZQ");
}

}  // namespace
}  // namespace veltra
