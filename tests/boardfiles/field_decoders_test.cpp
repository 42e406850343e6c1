/*
 * Feeds small hand-made buffers to the two decoders that take fields out of a record, a
 * length-prefixed text and a 16-bit word. No file or machine is involved, since both work on a
 * RecordAccess alone. The cases cover lengths that do not fit, fields cut by the buffer's end and
 * offsets outside it.
 */
#include <gtest/gtest.h>

#include <string>

#include "boardfiles/field_decoders.hpp"
#include "platform/failure.hpp"

namespace veltra {
namespace {

RecordAccess BufferOf(std::string bytes) {
  RecordAccess access;
  // The length is taken before the bytes are moved out, as a moved-from string has no size to rely
  // on.
  access.record_length = static_cast<int>(bytes.size());
  access.record_buffer = std::move(bytes);
  return access;
}

struct TextCase {
  const char* what;
  std::string buffer;
  int offset;
  int maximum;
  std::string text;
  int field_length;
};

TEST(ReadLengthPrefixed, TakesTheTextOnlyWhenItsLengthFitsTheRoom) {
  const TextCase cases[] = {
      {"length 0", std::string("\0ABCDE", 6), 0, 5, "", 0},
      {"length equal to the room", "\5ABCDEx", 0, 5, "ABCDE", 5},
      {"length above the room", "\6ABCDEF", 0, 5, "", 6},
      {"length 255",
       "\xff"
       "ABC",
       0, 30, "", 255},
      {"at an offset", "xx\3ABCD", 2, 10, "ABC", 3},
      {"cut at the end of the buffer", "\5ABC", 0, 10, "ABC", 5},
      {"length byte last in the buffer", "xy\4", 2, 10, "", 4},
      {"any byte value kept", std::string("\2\x1b\0", 3), 0, 2, std::string("\x1b\0", 2), 2},
  };
  for (const TextCase& c : cases) {
    RecordAccess access = BufferOf(c.buffer);
    // No length byte can give -1, so the value checked below must have been stored by this call,
    // even when the text was refused.
    access.field_length = -1;
    EXPECT_EQ(ReadLengthPrefixed(access, c.offset, c.maximum), c.text) << c.what;
    EXPECT_EQ(access.field_length, c.field_length) << c.what;
  }
}

TEST(ReadUnsignedWord, IsLittleEndianAndNeverNegative) {
  const struct {
    std::string bytes;
    std::uint32_t value;
  } cases[] = {
      {"\xff\xff", 65535}, {std::string("\x00\x80", 2), 32768},
      {"\x34\x12", 4660},  {"\x2c\x01", 300},
      {"  ", 8224},
  };
  for (const auto& c : cases) {
    // The two bytes in front put the word at offset 2. The first byte is the low one: 2Ch 01h is
    // 44 + 256 = 300.
    EXPECT_EQ(ReadUnsignedWord(BufferOf("ab" + c.bytes), 2), c.value);
  }
}

TEST(FieldDecoders, AFieldOutsideTheBufferIsASubscriptFailure) {
  RecordAccess access = BufferOf("\3AB");
  auto failure_number = [](auto decode) {
    try {
      decode();
    } catch (const platform::AbruptEnd& failure) {
      if (failure.cause != platform::AbruptEnd::Cause::kPlatformFailure) throw;
      return failure.number;
    }
    // Reached when nothing was thrown, so a missing failure shows up as 0 against the expected 9.
    return 0;
  };
  EXPECT_EQ(failure_number([&] { ReadLengthPrefixed(access, 3, 10); }), 9);
  EXPECT_EQ(failure_number([&] { ReadLengthPrefixed(access, -1, 10); }), 9);
  EXPECT_EQ(failure_number([&] { ReadUnsignedWord(access, 2); }), 9);  // second byte outside
  RecordAccess empty;
  EXPECT_EQ(failure_number([&] { ReadLengthPrefixed(empty, 0, 10); }), 9);
}

}  // namespace
}  // namespace veltra
