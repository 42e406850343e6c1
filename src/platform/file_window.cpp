// The pass's view of a file on a host that does not map files: a window is a copy read in one
// positioned read, and a byte is swapped by reading it again and writing it.
#include <memory>
#include <vector>

#include "platform/dos.hpp"

namespace veltra::platform {

DosError Dos::OpenWindow(std::uint16_t handle, std::int64_t offset, std::size_t size,
                         FileWindow& window) {
  auto copy = std::make_shared<std::vector<char>>(size);
  std::size_t transferred = 0;
  if (DosError error = ReadAt(handle, offset, *copy, transferred)) return error;
  window = FileWindow{};
  window.handle = handle;
  window.offset = offset;
  window.bytes = copy->data();
  window.size = transferred;
  window.host = std::move(copy);
  return dos_error::kNone;
}

DosError Dos::SwapByte(FileWindow& window, std::int64_t offset, std::uint8_t expected,
                       std::uint8_t desired, SwapOutcome& outcome) {
  char now = 0;
  std::size_t transferred = 0;
  if (DosError error = ReadAt(window.handle, offset, std::span<char>(&now, 1), transferred)) {
    return error;
  }
  // The byte is past the end now: the file was cut, and a write there would grow it again.
  if (transferred == 0) {
    outcome = SwapOutcome::kFaulted;
    return dos_error::kNone;
  }
  if (static_cast<std::uint8_t>(now) != expected) {
    outcome = SwapOutcome::kHeldOther;
    return dos_error::kNone;
  }
  const char written = static_cast<char>(desired);
  if (DosError error =
          WriteAt(window.handle, offset, std::span<const char>(&written, 1), transferred)) {
    return error;
  }
  if (transferred != 1) return dos_error::kWriteFault;
  outcome = SwapOutcome::kSwapped;
  return dos_error::kNone;
}

DosError Dos::FileSize(std::uint16_t handle, std::int64_t& size) {
  // The pass moves by positions of its own, so where this leaves the handle's does not matter.
  return Seek(handle, 0, SeekMethod::kFromEnd, size);
}

}  // namespace veltra::platform
