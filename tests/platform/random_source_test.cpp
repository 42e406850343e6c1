// The host's random source, which gives each journal its key: it fills what it is asked to,
// and two draws differ (the chance that two keys of 128 bits match is 2^-128).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/journal_host.hpp"

namespace veltra {
namespace {

TEST(HostRandomSource, FillsAKeyAfreshEachTime) {
  platform::JournalHost& host = platform::SystemJournalHost();
  std::array<std::uint8_t, 16> first{};
  std::array<std::uint8_t, 16> second{};
  ASSERT_EQ(host.FillRandom(first), 0);
  ASSERT_EQ(host.FillRandom(second), 0);
  EXPECT_NE(first, second);
  EXPECT_NE(first, (std::array<std::uint8_t, 16>{}));
  std::array<std::uint8_t, 1000> long_draw{};
  ASSERT_EQ(host.FillRandom(long_draw), 0);
  EXPECT_NE(long_draw, (std::array<std::uint8_t, 1000>{}));
}

}  // namespace
}  // namespace veltra
