/*
 * Keeps the user file open with no sharing, so other opens of it fail until the destructor closes
 * the handle.
 */
#include "testkit/held_user_file.hpp"

#include <stdexcept>

#include "platform/windows/win32_windows.hpp"

namespace veltra::testkit {

HeldUserFile::HeldUserFile(BoardRun& run) {
  HANDLE held = ::CreateFileW(run.user_file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot hold the user file");
  // Stored only once valid; a throwing constructor runs no destructor.
  handle_ = held;
}

HeldUserFile::~HeldUserFile() {
  ::CloseHandle(handle_);
}

}  // namespace veltra::testkit
