// The console host looks for stops once per tick of GetTickCount64; StopRequestWaiting is
// with the console's stop events (console_stops_windows.cpp).
#include "platform/stop_clocks.hpp"

#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

std::chrono::steady_clock::time_point TickNow() {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(::GetTickCount64()));
}

}  // namespace

StopClocks ReadStopClocks() {
  return {TickNow(), std::chrono::steady_clock::now()};
}

bool StopClocksMovedOn(const StopClocks& since, std::chrono::milliseconds span) {
  return TickNow() - since.interactive >= span &&
         std::chrono::steady_clock::now() - since.steady >= span;
}

}  // namespace veltra::platform
