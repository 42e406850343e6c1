#include "journal/user_check.hpp"

#include <bit>

namespace veltra::journal {

namespace {

std::uint64_t Word(const std::uint8_t* bytes, std::size_t count = 8) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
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
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) state.Compress(Word(data + at));
  // The last word: the bytes left over, and the length's low byte on top.
  std::uint64_t last = std::uint64_t{bytes.size() & 0xFF} << 56;
  if (bytes.size() > whole) last |= Word(data + whole, bytes.size() - whole);
  state.Compress(last);
  state.v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) state.Round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace veltra::journal
