// The two checks the journal is built on: SipHash-2-4, which names an entry's user, against
// the published test vectors of its authors; CRC32C, which checks entries and seals, against
// its published check value, the processor's instruction and the table agreeing on any bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "journal/crc32c.hpp"
#include "journal/user_check.hpp"

namespace veltra::journal {
namespace {

// The key 00 01 .. 0f and the message 00 01 .. of each length, from the SipHash paper and its
// reference vectors: 15 bytes is the paper's worked example.
TEST(SipHash24, GivesThePublishedValues) {
  UserKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  const std::pair<std::size_t, std::uint64_t> vectors[] = {
      {0, 0x726fdb47dd0e0e31ull},  {1, 0x74f839c593dc67fdull},  {7, 0xab0200f58b01d137ull},
      {8, 0x93f5f5799a932462ull},  {15, 0xa129ca6149be45e5ull}, {16, 0x3f2acc7f57c29bdbull},
      {63, 0x958a324ceb064572ull},
  };
  std::string message;
  for (int i = 0; i < 64; ++i) message += static_cast<char>(i);
  for (const auto& [length, expected] : vectors) {
    EXPECT_EQ(SipHash24(key, std::string_view(message).substr(0, length)), expected) << length;
  }
}

TEST(SipHash24, AnotherKeyGivesAnotherValue) {
  UserKey key{};
  UserKey other{};
  other[15] = 1;
  EXPECT_NE(SipHash24(key, "Orvelle Quill"), SipHash24(other, "Orvelle Quill"));
}

TEST(Crc32c, GivesThePublishedCheckValue) {
  EXPECT_EQ(Crc32c("123456789", 9), 0xE3069283u);
  EXPECT_EQ(~Crc32cByTable(~0u, "123456789", 9), 0xE3069283u);
  EXPECT_EQ(Crc32c("", 0), 0u);
}

// Every length up to a few words and every start within a word, continued piece by piece.
TEST(Crc32c, TheInstructionAndTheTableAgree) {
  Crc32cFunction hardware = HardwareCrc32c();
  if (hardware == nullptr) GTEST_SKIP() << "this processor or build has no CRC32C instruction";
  std::mt19937 random(26);
  std::string bytes(200, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  for (std::size_t start = 0; start < 8; ++start) {
    for (std::size_t size = 0; size + start <= 40; ++size) {
      std::uint32_t state = static_cast<std::uint32_t>(random());
      ASSERT_EQ(hardware(state, bytes.data() + start, size),
                Crc32cByTable(state, bytes.data() + start, size))
          << start << " " << size;
    }
  }
  std::uint32_t by_pieces = ~0u;
  for (std::size_t at = 0; at < bytes.size(); at += 13) {
    by_pieces =
        hardware(by_pieces, bytes.data() + at, std::min<std::size_t>(13, bytes.size() - at));
  }
  EXPECT_EQ(by_pieces, Crc32cByTable(~0u, bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace veltra::journal
