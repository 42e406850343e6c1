// The little PC the program runs on: text video memory, cursor, BIOS keyboard buffer, clock
// and speaker. A Host (terminal or scripted) shows the memory and feeds the keyboard; nothing
// in here knows which host it is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace veltra::platform {

struct KeyStroke {
  std::uint8_t character = 0;  // 0 for an extended key
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

struct Cursor {
  int row = 1;     // 1..25
  int column = 1;  // 1..80
  bool visible = true;
};

// What the stop signals do at the moment: end the run at once (nothing is being written), or
// wait until the program reaches a point where the files are consistent.
enum class BreakPolicy { kEndRun, kDefer };

class Machine;

class Host {
 public:
  virtual ~Host() = default;
  // Host wall clock, seconds since local midnight (not yet cut to clock ticks).
  virtual double SecondsSinceMidnight() = 0;
  // Moves keys the operator has typed into the machine's keyboard buffer. When nothing new was
  // typed it waits for input: not at all when timeout_seconds is 0, up to timeout_seconds, or
  // without limit when that is negative; it returns as soon as a key arrives. (Keys already in
  // the buffer do not cut a wait short, so a pause with a key pending does not spin.)
  // May raise Interrupted under BreakPolicy::kEndRun.
  virtual void PumpInput(Machine& machine, double timeout_seconds) = 0;
  // Shows video page 0 and the cursor. Without `now` a host may skip the frame to keep its
  // frame rate; with it the screen must be brought up to date before returning.
  virtual void Present(const Machine& machine, bool now) = 0;
  virtual void Sound(int frequency_hz, double clock_ticks) = 0;
  // Whether the display shows colours (false: treat it as a monochrome adapter).
  virtual bool ColourDisplay() = 0;
  // Called at points where the run may stop with every file consistent; raises Interrupted
  // when a stop was requested meanwhile.
  virtual void CheckStop() {}
  // Asked once per step of long work, with one reading of the clock: whether the work should
  // bring what it shows up to date and call Yield now, because a frame is due or a stop has
  // come. A host that shows every change says yes.
  virtual bool ProgressDue() { return true; }
  // The run has ended, and what it reports is settled: stop requests from now on are dropped,
  // so that none can end the process with another status than the run's.
  virtual void DropStops() {}
};

class Machine {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kPages = 4;
  static constexpr std::size_t kPageBytes = 4096;
  static constexpr std::size_t kVideoBytes = kPages * kPageBytes;
  static constexpr std::size_t kKeyboardCapacity = 15;  // the BIOS type-ahead buffer
  static constexpr double kTicksPerSecond = 18.2;

  explicit Machine(Host& host);

  Host& host() { return host_; }

  // Text video memory, character and attribute byte per cell, 4 pages.
  std::array<std::uint8_t, kVideoBytes>& video() { return video_; }
  const std::array<std::uint8_t, kVideoBytes>& video() const { return video_; }
  std::uint8_t CharacterAt(int row, int column, int page = 0) const;
  std::uint8_t AttributeAt(int row, int column, int page = 0) const;
  static std::size_t CellOffset(int page, int row, int column);

  Cursor& cursor() { return cursor_; }
  const Cursor& cursor() const { return cursor_; }

  // Keyboard buffer. A host calls PushKey; a full buffer drops the key, as the BIOS does.
  bool PushKey(KeyStroke key);
  std::size_t PendingKeys() const { return keys_.size(); }
  // Looks at the next key without removing it; does not wait.
  std::optional<KeyStroke> PeekKey();
  // Removes and returns the next key; does not wait.
  std::optional<KeyStroke> ReadPendingKey();
  // Brings the screen up to date, then waits as long as it takes for a key and removes it.
  KeyStroke WaitForKey();
  // Waits, without removing anything, until a key is in the buffer.
  void WaitUntilKeyPending();
  void FlushKeys();
  // Brings the screen up to date and waits up to `seconds` or until a key arrives.
  void Idle(double seconds);

  // Time of day in seconds since midnight, advancing one clock tick (1/18.2 s) at a time.
  double TimeOfDay();
  void Tone(int frequency_hz, double clock_ticks);

  // Whether long work should update its progress display and Yield now (Host::ProgressDue).
  bool ProgressDue() { return host_.ProgressDue(); }
  // Lets the host show progress during long work, and stop the run where that is safe.
  void Yield();
  void SetBreakPolicy(BreakPolicy policy) { break_policy_ = policy; }
  // Ends a time of held stops: the keys typed meanwhile are taken into the buffer while they
  // still cannot stop the run (a Ctrl-C among them is dropped), then a stop ends the run again.
  void AllowStops();
  BreakPolicy break_policy() const { return break_policy_; }

 private:
  Host& host_;
  std::array<std::uint8_t, kVideoBytes> video_{};
  Cursor cursor_{};
  std::deque<KeyStroke> keys_;
  BreakPolicy break_policy_ = BreakPolicy::kEndRun;
};

}  // namespace veltra::platform
