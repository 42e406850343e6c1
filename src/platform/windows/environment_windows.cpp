/*
 * Hands the process environment over as UTF-8 strings, and compares variable names by turning both
 * into UTF-16 and ignoring case.
 */
#include "platform/environment.hpp"

#include "platform/windows/process_windows.hpp"
#include "platform/windows/utf8_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  for (const std::wstring& entry : WideEnvironment()) environment.push_back(Utf8FromWide(entry));
  return environment;
}

bool SameVariableName(std::string_view a, std::string_view b) {
  // Ordinal comparison follows no locale, so the user's language cannot change which names match.
  return ::CompareStringOrdinal(WideFromUtf8(a).c_str(), -1, WideFromUtf8(b).c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

}  // namespace veltra::platform
