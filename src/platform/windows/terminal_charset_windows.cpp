// The console's character set on Windows: words come from the wide command line (through
// UTF-8), and board text goes out in the console's output code page.
#include "platform/windows/win32_windows.hpp"
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/terminal_charset.hpp"
#include "platform/windows/utf8_windows.hpp"

namespace veltra::platform {

namespace {

// A glyph in the code page, unless the code page has no byte for it (a best fit, such as a
// plain 'a' for an accented one, would show another name than the board's).
std::optional<std::string> InCodePage(unsigned code_page, char32_t glyph) {
  wchar_t wide = static_cast<wchar_t>(glyph);
  char bytes[8] = {};
  BOOL defaulted = FALSE;
  int size = ::WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes,
                                   nullptr, &defaulted);
  if (size <= 0 || defaulted) return std::nullopt;
  return std::string(bytes, static_cast<std::size_t>(size));
}

}  // namespace

// The console says its code page itself; no variable names one.
std::optional<std::string> ProcessCharsetProblem() {
  return std::nullopt;
}

TerminalCharset ProcessCharset() {
  TerminalCharset charset = Utf8Charset(false);
  unsigned code_page = ::GetConsoleOutputCP();
  if (code_page != 0 && code_page != CP_UTF8) {
    charset.show = [code_page](char32_t glyph) { return InCodePage(code_page, glyph); };
  }
  return charset;
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace veltra::platform
