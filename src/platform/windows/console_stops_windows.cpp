/*
 * Passes console control events from the handler, which Windows runs on its own thread, to the
 * code that polls for stops. Both sides share only named events: the handler opens and sets one,
 * Take reads and resets it, and StopRequestWaiting looks without resetting. The finished event
 * runs the other way, from the destructor to a waiting handler.
 */
#include "platform/windows/console_stops_windows.hpp"

#include <csignal>
#include <stdexcept>
#include <string>

#include "platform/stop_clocks.hpp"

namespace veltra::platform {

namespace {

// The values index kNames in EventName, so both must keep the same order.
enum class StopEvent { kInterrupt, kClose, kFinished };

// Process 1234 gets Local\veltra-1234-interrupt for kInterrupt.
std::wstring EventName(StopEvent which, DWORD process_id) {
  constexpr const wchar_t* kNames[] = {L"interrupt", L"close", L"finished"};
  return L"Local\\veltra-" + std::to_wstring(process_id) + L"-" + kNames[static_cast<int>(which)];
}

OwnedHandle MakeEvent(StopEvent which) {
  // Manual reset, initially unset: a wait that sees the event leaves it set, so Take still finds
  // it afterwards.
  OwnedHandle event(
      ::CreateEventW(nullptr, TRUE, FALSE, EventName(which, ::GetCurrentProcessId()).c_str()));
  if (!event) throw std::runtime_error("cannot set up the console's stop events");
  return event;
}

OwnedHandle OpenEvent(StopEvent which) {
  return OwnedHandle(::OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE,
                                  EventName(which, ::GetCurrentProcessId()).c_str()));
}

// Time Windows gives a process to end after a close event: five seconds, less a margin.
constexpr DWORD kCloseGrace = 4500;

BOOL WINAPI OnConsoleControl(DWORD control) {
  bool closing =
      control == CTRL_CLOSE_EVENT || control == CTRL_LOGOFF_EVENT || control == CTRL_SHUTDOWN_EVENT;
  OwnedHandle stop = OpenEvent(closing ? StopEvent::kClose : StopEvent::kInterrupt);
  if (!stop) return FALSE;  // no run to stop: the default handling ends the process
  ::SetEvent(stop.get());
  if (closing) {
    // The handler's own handle keeps the event alive even after the destructor's object has closed
    // its handle.
    OwnedHandle finished = OpenEvent(StopEvent::kFinished);
    if (finished) ::WaitForSingleObject(finished.get(), kCloseGrace);
  }
  return TRUE;
}

}  // namespace

ConsoleStops::ConsoleStops()
    : interrupt_(MakeEvent(StopEvent::kInterrupt)),
      close_(MakeEvent(StopEvent::kClose)),
      finished_(MakeEvent(StopEvent::kFinished)) {
  // Registered last, so the handler finds all three events.
  if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
    throw std::runtime_error("cannot take over Ctrl-C on this console");
  }
}

ConsoleStops::~ConsoleStops() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  ::SetEvent(finished_.get());
}

std::optional<int> ConsoleStops::Take() {
  // Close is checked first; an interrupt pending as well stays set for the next call.
  if (::WaitForSingleObject(close_.get(), 0) == WAIT_OBJECT_0) {
    ::ResetEvent(close_.get());
    return SIGTERM;
  }
  if (::WaitForSingleObject(interrupt_.get(), 0) == WAIT_OBJECT_0) {
    ::ResetEvent(interrupt_.get());
    return SIGINT;
  }
  return std::nullopt;
}

bool StopRequestWaiting() {
  for (StopEvent which : {StopEvent::kInterrupt, StopEvent::kClose}) {
    OwnedHandle event = OpenEvent(which);
    if (event && ::WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0) return true;
  }
  return false;
}

}  // namespace veltra::platform
