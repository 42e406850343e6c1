/*
 * Plays the keyboard, clock and speaker from a queue of keys and a simulated time. PumpInput is
 * the centre: it raises a due stop, hands over the keys that are due, and otherwise moves the
 * clock or reports that the script has run out. Only the head of the queue is ever looked at, so a
 * key that isn't due holds back those behind it.
 */
#include "testkit/scripted.hpp"

#include "platform/cp437.hpp"
#include "platform/failure.hpp"
#include "platform/pc_keys.hpp"

namespace veltra::platform {

ScriptedHost::ScriptedHost(bool colour_display, double start_seconds)
    : start_(start_seconds),
      now_(start_seconds),
      head_since_(start_seconds),
      colour_(colour_display) {}

void ScriptedHost::Type(KeyStroke key) {
  script_.push_back({key, Arrival::kWhenWaiting, 0});
}

void ScriptedHost::TypeText(std::string_view characters) {
  for (char c : characters) {
    // Characters queued before an unknown one stay in the script when this throws. The cast keeps
    // bytes from 0x80 up from turning negative.
    auto key = pc_key::ForCharacter(static_cast<unsigned char>(c));
    if (!key) throw std::invalid_argument("no key types this character");
    Type(*key);
  }
}

void ScriptedHost::TypeAfter(double seconds, KeyStroke key) {
  script_.push_back({key, Arrival::kAfter, seconds});
}

void ScriptedHost::TypeAhead(KeyStroke key) {
  script_.push_back({key, Arrival::kTypedAhead, 0});
}

void ScriptedHost::Sound(int frequency_hz, double clock_ticks) {
  // Logged with the time the tone starts; the clock then moves on by its length.
  tones_.push_back({frequency_hz, clock_ticks, now_});
  now_ += clock_ticks / Machine::kTicksPerSecond;
}

bool ScriptedHost::HeadDue(bool untimed_wait, bool buffer_empty) const {
  if (script_.empty()) return false;
  const ScriptedKey& head = script_.front();
  switch (head.arrival) {
    case Arrival::kTypedAhead:
      return true;
    case Arrival::kAfter:
      return now_ >= head_since_ + head.seconds;
    case Arrival::kWhenWaiting:
      // The empty buffer limits this to one key a wait: once one is pending, the next such key
      // stays queued.
      return untimed_wait && buffer_empty;
  }
  return false;
}

bool ScriptedHost::DeliverDue(Machine& machine, bool untimed_wait) {
  bool delivered = false;
  while (HeadDue(untimed_wait, machine.PendingKeys() == 0)) {
    machine.PushKey(script_.front().key);
    script_.pop_front();
    // The next key's delay counts from this arrival, not from when it was scripted.
    head_since_ = now_;
    delivered = true;
  }
  return delivered;
}

void ScriptedHost::PumpInput(Machine& machine, double timeout_seconds) {
  // A stop that has arrived ends a wait at once unless the program holds it off.
  if (stop_after_checks_ >= 0 && stop_checks_ >= stop_after_checks_ &&
      machine.break_policy() == BreakPolicy::kEndRun) {
    throw Interrupted(stop_signal_);
  }
  bool untimed = timeout_seconds < 0;
  if (DeliverDue(machine, untimed) || timeout_seconds == 0) return;
  // A key already pending satisfies the wait, so neither the clock nor the script is touched.
  if (untimed && machine.PendingKeys() > 0) return;
  if (!script_.empty() && script_.front().arrival == Arrival::kAfter) {
    double due = head_since_ + script_.front().seconds;
    // With the head due 5 seconds from now, an untimed wait jumps those 5 seconds and delivers it,
    // while a 2-second wait falls through and only adds 2.
    if (untimed || due <= now_ + timeout_seconds) {
      now_ = due > now_ ? due : now_;
      DeliverDue(machine, untimed);
      return;
    }
  }
  if (untimed) throw ScriptExhausted();
  now_ += timeout_seconds;
}

bool ScriptedHost::StopArrived() const {
  if (stop_after_checks_ < 0) return false;
  return progress_every_ == 1 ? stop_checks_ >= stop_after_checks_
                              : progress_calls_ > stop_after_checks_;
}

void ScriptedHost::CheckStop() {
  if (stop_after_checks_ < 0) return;
  // Judged before counting this check: with a limit of 3, three checks pass and the fourth throws.
  bool arrived = StopArrived();
  ++stop_checks_;
  if (arrived) throw Interrupted(stop_signal_);
}

bool ScriptedHost::ProgressDue() {
  ++progress_calls_;
  if (progress_every_ == 1) return true;
  // A stop makes the record due whatever the interval; the test for above zero also avoids a
  // division by zero.
  return StopArrived() || (progress_every_ > 0 && progress_calls_ % progress_every_ == 0);
}

std::string ScreenText(const Machine& machine, int row, int first_column, int last_column) {
  std::string text;
  for (int column = first_column; column <= last_column; ++column) {
    text += static_cast<char>(machine.CharacterAt(row, column));
  }
  return text;
}

std::string ScreenRow(const Machine& machine, int row) {
  return ScreenText(machine, row, 1, 80);
}

std::string ScreenRowUtf8(const Machine& machine, int row) {
  std::string text;
  for (int column = 1; column <= Machine::kColumns; ++column) {
    text += cp437::Utf8(machine.CharacterAt(row, column));
  }
  return text;
}

}  // namespace veltra::platform
