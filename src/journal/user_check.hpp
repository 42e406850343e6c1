// How a journal entry knows the user whose record it changed: SipHash-2-4, a keyed
// pseudo-random function of 64 bits, of the user's decoded name, under a key of 128 bits drawn
// for each journal from the system's random source and kept in its header. Without the key, a
// name cannot be chosen to match another user's check but by chance (2^-64 a try); a journal's
// key is as private as the journal itself.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace veltra::journal {

using UserKey = std::array<std::uint8_t, 16>;

// SipHash-2-4 of `bytes` under `key` (its bytes read as two little-endian 64-bit words).
std::uint64_t SipHash24(const UserKey& key, std::string_view bytes);

}  // namespace veltra::journal
