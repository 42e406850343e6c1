// FNV-1a, 32 bits: the hash the journal checks its items with and names a record's user by.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltra {

inline constexpr std::uint32_t kFnvBasis = 2166136261u;

constexpr std::uint32_t FnvHash(std::string_view bytes, std::uint32_t seed = kFnvBasis) {
  std::uint32_t hash = seed;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace veltra
