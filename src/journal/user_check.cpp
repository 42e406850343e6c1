/*
 * Computes a 64-bit keyed check of a byte string. SipHash24 seeds four state words from the key,
 * compresses the input eight bytes at a time, adds a closing word and folds the state together.
 * Words are read as little-endian on every processor, so a check matches across machines.
 */
#include "journal/user_check.hpp"

#include <bit>
#include <cstring>

namespace veltra::journal {

namespace {

// Bytes as a little-endian word: one load on a little-endian processor.
std::uint64_t Word(const std::uint8_t* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
  }
  std::uint64_t word = 0;
  // Byte 0 ends up lowest: 01 02 followed by zeros gives 0x0201.
  for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];
  return word;
}

// Needs a count of at most 8; the copy avoids reading past the input's end.
std::uint64_t PartWord(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t padded[8]{};
  std::memcpy(padded, bytes, count);
  return Word(padded);
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void Compress(std::uint64_t message) {
    v3 ^= message;
    Round();
    Round();
    v0 ^= message;
  }
};

}  // namespace

std::uint64_t SipHash24(const UserKey& key, std::string_view bytes) {
  const std::uint64_t k0 = Word(key.data());
  const std::uint64_t k1 = Word(key.data() + 8);
  SipState state{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull, k0 ^ 0x6c7967656e657261ull,
                 k1 ^ 0x7465646279746573ull};
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // For 13 bytes this is 8: one word is compressed here, and the other 5 bytes share the last word
  // with the length, 13. Empty input still compresses that last word.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) state.Compress(Word(data + at));
  // The last word: the bytes left over, and the length's low byte on top.
  std::uint64_t last = std::uint64_t{bytes.size() & 0xFF} << 56;
  if (bytes.size() > whole) last |= PartWord(data + whole, bytes.size() - whole);
  state.Compress(last);
  state.v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) state.Round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace veltra::journal
