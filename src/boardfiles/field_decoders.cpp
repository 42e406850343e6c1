/*
 * Decodes texts and numbers from the shared record buffer. Length bytes and number bytes are
 * fetched through one bounds check that throws, while field_length keeps the raw length so that a
 * caller can tell an empty field from an overlong one.
 */
#include "boardfiles/field_decoders.hpp"

#include "platform/failure.hpp"

namespace veltra {

namespace {

// Byte `offset` of the buffer; one outside it is a subscript failure, never a stray read.
std::uint8_t ByteAt(const RecordAccess& access, std::int64_t offset) {
  if (offset < 0 || offset >= static_cast<std::int64_t>(access.record_buffer.size())) {
    throw platform::PlatformFailure(platform::kSubscriptOutOfRange);
  }
  return static_cast<std::uint8_t>(access.record_buffer[static_cast<std::size_t>(offset)]);
}

}  // namespace

std::string_view LengthPrefixedView(RecordAccess& access, int offset, int maximum) {
  access.field_length = ByteAt(access, offset);
  if (access.field_length == 0 || access.field_length > maximum) return {};
  // The length byte lies inside the buffer, so offset + 1 is at most its size and substr shortens
  // the text instead of throwing.
  return std::string_view(access.record_buffer)
      .substr(static_cast<std::size_t>(offset) + 1, static_cast<std::size_t>(access.field_length));
}

std::string ReadLengthPrefixed(RecordAccess& access, int offset, int maximum) {
  return std::string(LengthPrefixedView(access, offset, maximum));
}

std::uint8_t ReadByte(const RecordAccess& access, int offset) {
  return ByteAt(access, offset);
}

std::uint32_t ReadUnsignedWord(const RecordAccess& access, int offset) {
  // Low byte first: 2Ch then 01h gives 2Ch + 100h = 300.
  return ByteAt(access, offset) | static_cast<std::uint32_t>(ByteAt(access, offset + 1)) << 8;
}

}  // namespace veltra
