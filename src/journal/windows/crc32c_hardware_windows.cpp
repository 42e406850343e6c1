// The Windows build checks its journals with the table form of CRC32C: its values are the
// same, and the journal is a small part of a pass's time there.
#include "journal/crc32c.hpp"

namespace veltra::journal {

Crc32cFunction HardwareCrc32c() {
  return nullptr;
}

}  // namespace veltra::journal
