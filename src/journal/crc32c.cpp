/*
 * Runs the CRC32C register over a span of bytes with eight tables built at compile time, and picks
 * once between that and the processor's own form. Both continue a raw register, so the inversions
 * before and after are left to the caller.
 */
#include "journal/crc32c.hpp"

#include <array>

namespace veltra::journal {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0x82F63B78u;

// Eight tables: the bytes are taken eight at a time, each table folding one byte's place.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? kReflectedPolynomial : 0);
    tables[0][byte] = crc;
  }
  // Table t holds the register after a byte followed by t zero bytes, so its value is one
  // zero-byte step on from table t - 1.
  for (std::size_t byte = 0; byte < 256; ++byte) {
    for (std::size_t t = 1; t < 8; ++t) {
      std::uint32_t previous = tables[t - 1][byte];
      tables[t][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
    }
  }
  return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32cByTable(std::uint32_t state, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  for (; size >= 8; size -= 8, at += 8) {
    std::uint32_t low = state ^ (std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                 std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24);
    // The first byte of the group has seven more after it and takes table 7; the last takes table
    // 0.
    state = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
            kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][at[4]] ^
            kTables[2][at[5]] ^ kTables[1][at[6]] ^ kTables[0][at[7]];
  }
  for (; size > 0; --size, ++at) state = (state >> 8) ^ kTables[0][(state ^ *at) & 0xFF];
  return state;
}

Crc32cFunction FastestCrc32c() {
  // Asked once: the processor does not change while the program runs.
  static const Crc32cFunction chosen = HardwareCrc32c() ? HardwareCrc32c() : Crc32cByTable;
  return chosen;
}

}  // namespace veltra::journal
