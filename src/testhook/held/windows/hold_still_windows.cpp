// Held on Windows: the program makes the file that VELTRA_HOLD_FILE names, holding the phase
// and the record ("pass 57"), and waits until the test deletes it or a stop request (Ctrl-C,
// Ctrl-Break, the console closing) has come; the test sees the file appear.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/stop_clocks.hpp"
#include "testhook/held/hold_still.hpp"

namespace veltra {

namespace {

// The console host looks for stops once per tick of GetTickCount64, the batch host once a
// millisecond of the steady clock.
constexpr std::chrono::milliseconds kStopClocksMoved{2};
constexpr std::chrono::milliseconds kPoll{1};

// Written under another name and renamed, so the test never reads it half made.
void SayHeld(const std::filesystem::path& file, std::string_view phase, std::int64_t record) {
  std::filesystem::path part = file;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << phase << ' ' << record << '\n';
  }
  std::error_code ignored;
  std::filesystem::rename(part, file, ignored);
}

}  // namespace

void HoldStill(Program&, std::string_view phase, std::int64_t record) {
  const char* named = std::getenv("VELTRA_HOLD_FILE");
  if (named == nullptr || named[0] == '\0') return;
  const std::filesystem::path file(named);
  const platform::StopClocks held = platform::ReadStopClocks();
  SayHeld(file, phase, record);
  std::error_code error;
  while (std::filesystem::exists(file, error) && !platform::StopRequestWaiting()) {
    std::this_thread::sleep_for(kPoll);
  }
  while (!platform::StopClocksMovedOn(held, kStopClocksMoved)) std::this_thread::sleep_for(kPoll);
}

}  // namespace veltra
