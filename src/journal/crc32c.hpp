// CRC32C (the Castagnoli polynomial), the check of the journal's entries and seals: the
// instruction where the processor has one, else a table, both giving the same values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltra::journal {

// Continues the CRC register `state` over `size` bytes. The register is kept as it is, not
// inverted: the usual CRC32C of some bytes is ~Crc32cUpdate(~0u, ...).
using Crc32cFunction = std::uint32_t (*)(std::uint32_t state, const void* bytes, std::size_t size);

// The table form, on any processor.
std::uint32_t Crc32cByTable(std::uint32_t state, const void* bytes, std::size_t size);
// The processor's own form where this host's build has one and the processor offers it, else
// nullptr (the host's crc32c_hardware file).
Crc32cFunction HardwareCrc32c();
// The hardware form where there is one, else the table.
Crc32cFunction FastestCrc32c();

// The usual CRC32C of some bytes.
inline std::uint32_t Crc32c(const void* bytes, std::size_t size) {
  return ~FastestCrc32c()(~0u, bytes, size);
}

}  // namespace veltra::journal
