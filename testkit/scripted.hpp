// A host for tests: keys come from a script, the clock jumps instead of sleeping, tones are
// logged, and the screen is read straight from video memory.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "testhook/record_hold.hpp"

namespace veltra::platform {

// The program waited for a key without limit and the script had none left.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waits for a key the script does not have") {}
};

class ScriptedHost : public Host {
 public:
  struct ToneRecord {
    int frequency_hz;
    double clock_ticks;
    double at_seconds;
  };

  explicit ScriptedHost(bool colour_display = true, double start_seconds = 12 * 3600.0);

  // A key typed when the program next waits for a key without a time limit.
  void Type(KeyStroke key);
  // Each character typed in turn as above (through the US keyboard table).
  void TypeText(std::string_view characters);
  // A key typed `seconds` after the one before it arrived (or after the start), whatever the
  // program is doing: it reaches timed waits and pauses too.
  void TypeAfter(double seconds, KeyStroke key);
  // A key typed together with the one before it: it is waiting in the buffer at once.
  void TypeAhead(KeyStroke key);

  // A stop signal that arrives after the program has passed `checks` points where it may
  // stop; it is raised at the next such point, or at once by a wait under BreakPolicy::kEndRun.
  void StopAfterChecks(int checks, int signal_number) {
    stop_after_checks_ = checks;
    stop_signal_ = signal_number;
  }
  // Holds the loop of `phase` as it comes to `record`, before deciding it
  // (testhook/record_hold.hpp): `held` runs there, as a test acts on a program held still at a
  // record of its choice.
  void HoldAt(HoldPhase phase, std::int64_t record, std::function<void()> held) {
    hold_phase_ = phase;
    hold_record_ = record;
    held_ = std::move(held);
  }
  // The hold the program's loops ask for, and its reaching.
  RecordHold HoldFor(HoldPhase phase) const {
    return phase == hold_phase_ ? RecordHold(phase, hold_record_) : RecordHold();
  }
  void Held() {
    if (held_) held_();
  }
  // Frames due only on every `records`-th record of long work (0: never), as on a terminal
  // whose frame cap lets few through; a stop set by StopAfterChecks then arrives after that
  // many records and is due at the next one. By default every record is due.
  void ProgressDueEvery(int records) { progress_every_ = records; }
  double now() const { return now_; }
  double elapsed() const { return now_ - start_; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  std::size_t keys_left() const { return script_.size(); }

  double SecondsSinceMidnight() override { return now_; }
  void PumpInput(Machine& machine, double timeout_seconds) override;
  void Present(const Machine& machine, bool) override {
    if (on_present_) on_present_(machine);
  }
  // Called with the machine each time the program shows its screen (before every wait for a
  // key or a pause, and at the end), as a terminal would show it.
  void OnPresent(std::function<void(const Machine&)> seen) { on_present_ = std::move(seen); }
  void Sound(int frequency_hz, double clock_ticks) override;
  bool ColourDisplay() override { return colour_; }
  void CheckStop() override;
  bool ProgressDue() override;

 private:
  std::function<void(const Machine&)> on_present_;
  enum class Arrival { kWhenWaiting, kAfter, kTypedAhead };
  struct ScriptedKey {
    KeyStroke key;
    Arrival arrival;
    double seconds;
  };

  bool HeadDue(bool untimed_wait, bool buffer_empty) const;
  bool StopArrived() const;
  // Returns whether any key was delivered.
  bool DeliverDue(Machine& machine, bool untimed_wait);

  std::deque<ScriptedKey> script_;
  double start_;
  double now_;
  double head_since_;
  bool colour_;
  std::vector<ToneRecord> tones_;
  int stop_after_checks_ = -1;
  int progress_every_ = 1;
  int progress_calls_ = 0;
  int stop_signal_ = 0;
  int stop_checks_ = 0;
  HoldPhase hold_phase_ = HoldPhase::kPass;
  std::int64_t hold_record_ = -1;
  std::function<void()> held_;
};

// Readers of the screen for tests.
// The characters of a row (page 0), 80 bytes of code page 437.
std::string ScreenRow(const Machine& machine, int row);
// The same as UTF-8, through the code page 437 glyph table.
std::string ScreenRowUtf8(const Machine& machine, int row);
// Columns first..last (inclusive) of a row.
std::string ScreenText(const Machine& machine, int row, int first_column, int last_column);

}  // namespace veltra::platform
