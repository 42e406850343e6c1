/*
 * Hooks the scripted host's input and stop calls to store one screen picture at the chosen moment,
 * while still passing each call on; Take keeps the first picture, so later calls change nothing.
 */
#include "capture_host.hpp"

namespace veltra::screens {

std::string ScreenPicture(const platform::Machine& machine) {
  std::string picture;
  for (int row = 1; row <= platform::Machine::kRows; ++row) {
    std::string line = platform::ScreenRowUtf8(machine, row);
    // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    picture += line;
    picture += '\n';
  }
  return picture;
}

void CaptureHost::Take(const platform::Machine& machine) {
  if (!picture_) picture_ = ScreenPicture(machine);
}

void CaptureHost::PumpInput(platform::Machine& machine, double timeout_seconds) {
  if (moment_ == Moment::kStartPause && timeout_seconds > 0) Take(machine);
  try {
    ScriptedHost::PumpInput(machine, timeout_seconds);
  } catch (const platform::ScriptExhausted&) {
    if (moment_ == Moment::kWaiting) Take(machine);
    throw;
  }
}

void CaptureHost::CheckStop() {
  if (moment_ == Moment::kDuringPass && machine_ != nullptr && ++records_seen_ == pass_records_) {
    Take(*machine_);
  }
  ScriptedHost::CheckStop();
}

}  // namespace veltra::screens
