// The console of a Windows system: the console window of standard input and output.
#include "platform/console_session.hpp"
#include "platform/windows/console_host_windows.hpp"

namespace veltra::platform {

namespace {

constexpr SHORT kSmallestColumns = 80;
constexpr SHORT kSmallestRows = 24;

}  // namespace

// The two handles are probed separately because either can be redirected on its own:
// GetConsoleMode fails when input is a file or pipe, and an empty size rules out the output.
std::optional<std::string> ConsoleUnfit() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  std::optional<COORD> size = ConsoleWindowSize(::GetStdHandle(STD_OUTPUT_HANDLE));
  if (!::GetConsoleMode(input, &mode) || !size) {
    return "veltra: standard input and output are not both a console window, and the "
           "interactive run works on the screen and keyboard of one";
  }
  // Either side being short is enough to refuse: 120x20 fails on its rows, while exactly 80x24
  // passes.
  if (size->X < kSmallestColumns || size->Y < kSmallestRows) {
    // The limits are written out in this text, so changing the two constants means changing it
    // too.
    return "veltra: this console window is " + std::to_string(size->X) + "x" +
           std::to_string(size->Y) + "; the interactive run needs at least 80x24 (columns x rows)";
  }
  return std::nullopt;
}

std::unique_ptr<Host> OpenConsoleHost() {
  return std::make_unique<ConsoleHost>(::GetStdHandle(STD_INPUT_HANDLE),
                                       ::GetStdHandle(STD_OUTPUT_HANDLE));
}

bool ErrorsGoToConsole() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace veltra::platform
