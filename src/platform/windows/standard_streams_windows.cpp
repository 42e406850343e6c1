// On Windows the program's files are handles of their own, never the C library's stream
// numbers, so a closed stream cannot be taken by one; only whether it is there is told.
#include "platform/standard_streams.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

bool Closed(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

StandardStreams GuardStandardStreams() {
  return {Closed(STD_OUTPUT_HANDLE), Closed(STD_ERROR_HANDLE)};
}

}  // namespace veltra::platform
