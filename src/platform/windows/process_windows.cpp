/*
 * Reads the environment and full paths through the W calls; a failure gives an empty result.
 */
#include "platform/windows/process_windows.hpp"

#include <string_view>

#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

std::vector<std::wstring> WideEnvironment() {
  std::vector<std::wstring> environment;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return environment;
  // The block is a run of zero-ended strings closed by an empty one, so each step passes a text
  // and its zero.
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::wstring_view text(entry);
    if (text.front() != L'=') environment.emplace_back(text);
    entry += text.size() + 1;
  }
  ::FreeEnvironmentStringsW(block);
  return environment;
}

std::wstring FullWidePath(const std::wstring& path) {
  DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  DWORD written = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  // The first call's count includes the ending zero and this one's does not, so a result that fits
  // is smaller.
  if (written == 0 || written >= needed) return {};
  full.resize(written);
  return full;
}

}  // namespace veltra::platform
