// A scripted host that takes a picture of the screen at one chosen moment of a run.
#pragma once

#include <optional>
#include <string>

#include "testkit/scripted.hpp"

namespace veltra::screens {

enum class Moment {
  kStartPause,  // the first timed wait: the pause after the board files are read
  kDuringPass,  // after a given number of user records of the update pass
  kWaiting,     // the program waits for a key the script does not have
  kEnd,         // the program has ended
};

// The 25 rows of display page 0 as UTF-8 lines (code page 437 glyphs), trailing blanks cut.
std::string ScreenPicture(const platform::Machine& machine);

class CaptureHost : public platform::ScriptedHost {
 public:
  CaptureHost(Moment moment, int pass_records) : moment_(moment), pass_records_(pass_records) {}

  void PumpInput(platform::Machine& machine, double timeout_seconds) override;
  void CheckStop() override;
  // The update pass calls CheckStop once a record, so the machine must be known to picture it.
  void Watch(const platform::Machine& machine) { machine_ = &machine; }

  Moment moment() const { return moment_; }
  const std::optional<std::string>& picture() const { return picture_; }
  void Take(const platform::Machine& machine);

 private:
  Moment moment_;
  int pass_records_;
  int records_seen_ = 0;
  const platform::Machine* machine_ = nullptr;
  std::optional<std::string> picture_;
};

}  // namespace veltra::screens
