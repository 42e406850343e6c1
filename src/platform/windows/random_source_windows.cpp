// The system's random source on Windows: BCryptGenRandom with the system's preferred
// generator.
#include "platform/journal_host.hpp"
#include "platform/windows/win32_windows.hpp"

// After windows.h, which it needs.
#include <bcrypt.h>

namespace veltra::platform {

int HostJournal::FillRandom(std::span<std::uint8_t> into) {
  NTSTATUS status = ::BCryptGenRandom(nullptr, into.data(), static_cast<ULONG>(into.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // A failure's NTSTATUS is no Win32 error number: the one that says the call failed stands for
  // it.
  return status >= 0 ? 0 : ERROR_GEN_FAILURE;
}

}  // namespace veltra::platform
