// What every journal file does by default to append: the bytes go into room the file gives, so
// an append is in the file at once as a store into that room is.
#include <cstring>

#include "platform/journal_host.hpp"

namespace veltra::platform {

int AppendFile::Append(std::span<const char> bytes) {
  std::span<char> room;
  if (int error = Room(bytes.size(), room)) return error;
  std::memcpy(room.data(), bytes.data(), bytes.size());
  Keep(bytes.size());
  return 0;
}

}  // namespace veltra::platform
