// The console of a POSIX system: the terminal on standard input and output.
#include <unistd.h>

#include "platform/console_session.hpp"
#include "platform/posix/terminal_host.hpp"
#include "platform/posix/terminal_mode.hpp"

namespace veltra::platform {

std::optional<std::string> ConsoleUnfit() {
  return TerminalUnfit(STDIN_FILENO, STDOUT_FILENO);
}

std::unique_ptr<Host> OpenConsoleHost() {
  return std::make_unique<TerminalHost>(STDIN_FILENO, STDOUT_FILENO);
}

bool ErrorsGoToConsole() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace veltra::platform
