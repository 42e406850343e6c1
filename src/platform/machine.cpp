/*
 * Keeps the screen and keyboard of the emulated PC in memory and reaches the outside through the
 * host. Keys enter the buffer when the host is pumped and calls PushKey, so the reading methods
 * pump before they look. Methods that wait or sound a tone present the screen first, so the
 * operator sees the current state.
 */
#include "platform/machine.hpp"

#include <cmath>

namespace veltra::platform {

Machine::Machine(Host& host) : host_(host) {
  // A DOS screen at power-up: blanks in light grey on black.
  for (std::size_t i = 0; i < video_.size(); i += 2) {
    video_[i] = ' ';
    video_[i + 1] = 0x07;
  }
}

std::size_t Machine::CellOffset(int page, int row, int column) {
  // Rows and columns count from 1, pages from 0. Row 25, column 80 of page 1 is 24 * 160 + 79 * 2
  // + 4096 = 8094.
  return static_cast<std::size_t>(row - 1) * 160 + static_cast<std::size_t>(column - 1) * 2 +
         static_cast<std::size_t>(page) * kPageBytes;
}

std::uint8_t Machine::CharacterAt(int row, int column, int page) const {
  return video_.at(CellOffset(page, row, column));
}

std::uint8_t Machine::AttributeAt(int row, int column, int page) const {
  return video_.at(CellOffset(page, row, column) + 1);
}

bool Machine::PushKey(KeyStroke key) {
  if (keys_.size() >= kKeyboardCapacity) return false;
  keys_.push_back(key);
  return true;
}

std::optional<KeyStroke> Machine::PeekKey() {
  host_.PumpInput(*this, 0);
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<KeyStroke> Machine::ReadPendingKey() {
  host_.PumpInput(*this, 0);
  if (keys_.empty()) return std::nullopt;
  KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

void Machine::WaitUntilKeyPending() {
  // The pump may return without a key, hence the loop around it.
  host_.Present(*this, true);
  while (keys_.empty()) host_.PumpInput(*this, -1);
}

KeyStroke Machine::WaitForKey() {
  WaitUntilKeyPending();
  KeyStroke key = keys_.front();
  keys_.pop_front();
  return key;
}

void Machine::FlushKeys() {
  host_.PumpInput(*this, 0);
  keys_.clear();
}

void Machine::Idle(double seconds) {
  host_.Present(*this, true);
  // A negative timeout would mean waiting without limit, so it is cut to 0.
  host_.PumpInput(*this, seconds > 0 ? seconds : 0);
}

double Machine::TimeOfDay() {
  // One second is 18.2 ticks, cut to 18 and returned as about 0.989. The small addend keeps a
  // product that rounding left just below a whole tick from losing that tick.
  double ticks = std::floor(host_.SecondsSinceMidnight() * kTicksPerSecond + 1e-9);
  return ticks / kTicksPerSecond;
}

void Machine::Tone(int frequency_hz, double clock_ticks) {
  host_.Present(*this, true);
  host_.Sound(frequency_hz, clock_ticks);
}

void Machine::AllowStops() {
  host_.PumpInput(*this, 0);
  break_policy_ = BreakPolicy::kEndRun;
}

void Machine::Yield() {
  host_.Present(*this, false);
  host_.CheckStop();
}

}  // namespace veltra::platform
