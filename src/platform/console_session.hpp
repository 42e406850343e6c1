// The console the program is started on: a terminal on POSIX systems, a console window on
// Windows. Each host system has its own file behind these two calls.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/machine.hpp"

namespace veltra::platform {

// What keeps the console from showing the program (no console, a window that is too small),
// said so that the user knows what to do; nothing when the program can run on it.
std::optional<std::string> ConsoleUnfit();

// A host for the machine on the console. It takes the console over at once and gives it back,
// in its own modes and colours, when it is destroyed.
std::unique_ptr<Host> OpenConsoleHost();

// Whether standard error goes to the console the program ran on: what is printed there after
// the run then starts below the last screen instead of over its bottom rows.
bool ErrorsGoToConsole();

}  // namespace veltra::platform
