// Decoding the fields of the record last read: length-prefixed texts and little-endian
// numbers at byte offsets from the start of record_buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/program.hpp"

namespace veltra {

// The text after the length byte at `offset`; empty when that byte is 0 or above `maximum`.
// Sets access.field_length to the byte either way. A text running past the end of the
// buffer is cut there. A length byte outside the buffer is a subscript failure.
std::string ReadLengthPrefixed(RecordAccess& access, int offset, int maximum);
// The same text as a view into record_buffer, valid until the buffer next changes.
std::string_view LengthPrefixedView(RecordAccess& access, int offset, int maximum);
// The byte at `offset`, which must lie in the buffer.
std::uint8_t ReadByte(const RecordAccess& access, int offset);
// The unsigned 16-bit word at `offset`, 0 to 65535. Both bytes must lie in the buffer.
std::uint32_t ReadUnsignedWord(const RecordAccess& access, int offset);

}  // namespace veltra
