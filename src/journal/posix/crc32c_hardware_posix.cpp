// The CRC32C instruction of x86-64 processors (SSE 4.2), used where the processor has it;
// other processors take the table.
#include "journal/crc32c.hpp"

#if defined(__x86_64__)
#include <nmmintrin.h>

#include <cstring>

namespace veltra::journal {

namespace {

__attribute__((target("sse4.2"))) std::uint32_t Crc32cBySse42(std::uint32_t state,
                                                              const void* bytes, std::size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  std::uint64_t wide = state;
  for (; size >= 8; size -= 8, at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    wide = _mm_crc32_u64(wide, word);
  }
  auto narrow = static_cast<std::uint32_t>(wide);
  if (size >= 4) {
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    narrow = _mm_crc32_u32(narrow, word);
    size -= 4;
    at += 4;
  }
  for (; size > 0; --size, ++at) narrow = _mm_crc32_u8(narrow, *at);
  return narrow;
}

}  // namespace

Crc32cFunction HardwareCrc32c() {
  return __builtin_cpu_supports("sse4.2") ? Crc32cBySse42 : nullptr;
}

}  // namespace veltra::journal

#else

namespace veltra::journal {

Crc32cFunction HardwareCrc32c() {
  return nullptr;
}

}  // namespace veltra::journal

#endif
