// Ctrl-C, Ctrl-Break and closing the console window as stop requests, received through events
// that the host waits on beside the console input, instead of acting inside the handler.
#pragma once

#include <optional>

#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

// Installs a console control handler for as long as it lives. The handler only sets an event:
// `interrupt` for Ctrl-C and Ctrl-Break, `close` for the window closing, the user logging off
// or the system shutting down. For those last, Windows ends the process as soon as the handler
// returns, so the handler waits (a few seconds at most) until this object is gone, that is
// until the console has been given back and the open files closed.
class ConsoleStops {
 public:
  ConsoleStops();
  ConsoleStops(const ConsoleStops&) = delete;
  ConsoleStops& operator=(const ConsoleStops&) = delete;
  ~ConsoleStops();

  HANDLE interrupt_event() const { return interrupt_.get(); }
  HANDLE close_event() const { return close_.get(); }
  // The stop asked for since the last call, as the signal number POSIX would give it (SIGINT,
  // SIGTERM), without waiting; nullopt when none came.
  std::optional<int> Take();

 private:
  // The handler has no way to reach this object: it finds the events by their names, which
  // hold the process id.
  OwnedHandle interrupt_;
  OwnedHandle close_;
  OwnedHandle finished_;
};

}  // namespace veltra::platform
