// The host that runs the machine on a real terminal: page 0 and the cursor shown through the
// damage-tracking renderer without ever blocking on the terminal, keys decoded by libtermkey,
// the bell for tones, the stop signals turned into Interrupted where the break policy allows,
// and job control: the terminal given back while the program is stopped and taken again,
// repainted, when it is continued in the foreground.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/interactive_host.hpp"
#include "platform/machine.hpp"
#include "platform/posix/terminal_input.hpp"
#include "platform/posix/terminal_mode.hpp"
#include "platform/posix/terminal_output.hpp"
#include "platform/posix/terminal_profile.hpp"
#include "platform/posix/terminal_signals.hpp"
#include "platform/posix/terminal_writer.hpp"

namespace veltra::platform {

class TerminalHost : public InteractiveHost {
 public:
  // How long output waits for a terminal that takes nothing before it goes on without it.
  static constexpr std::chrono::milliseconds kPatience{1000};

  // Takes over the terminal until destroyed, described by the process's TERM and locale. The
  // descriptors stay open and owned by the caller. Started in the background, it waits,
  // stopped, until it is brought to the foreground.
  TerminalHost(int input_fd, int output_fd);
  TerminalHost(int input_fd, int output_fd, TerminalProfile profile);
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;
  ~TerminalHost() override;

  double SecondsSinceMidnight() override;
  bool ColourDisplay() override { return profile_.colours; }
  void DropStops() override;

  // Bytes written to the terminal since the start, for measuring the output.
  std::size_t bytes_sent() const { return bytes_sent_; }

 protected:
  Clock::time_point CheapNow() override;
  void TakeStops() override { TakeSignals(); }
  bool TakeKeys(Machine& machine) override;
  void WaitForEvents(std::optional<Clock::time_point> deadline) override;
  bool InputGone() const override { return input_gone_; }
  bool RedrawDue() const override { return repaint_ || output_ready_; }
  // Never blocks on the terminal; with `now` it waits while the terminal takes the frame, but
  // not once a stop has come, and no longer than kPatience without progress (after which the
  // terminal counts as stalled, and is not waited for again until it takes more).
  void Draw(const Machine& machine, bool now) override;
  void StartTone(int frequency_hz, int milliseconds) override;
  void WaitForStops(Clock::time_point deadline) override;

 private:
  // Sends what the terminal takes now: first the bytes still owed, then a frame. True once the
  // terminal shows the machine's screen.
  bool Update(const Machine& machine);
  // Host bytes (bell, modes) go out after whatever is still owed.
  void SendAfterOwed(std::string_view bytes);
  bool FlushOwed();
  // Waits until the terminal takes more output, a signal comes or the deadline passes; true
  // when the terminal can take more.
  bool WaitForTerminal(Clock::time_point deadline, bool watch_signals);
  // Sends what is owed, waiting while the terminal takes it, up to kPatience without progress.
  void DrainOwed();

  // Reads the signals that came: a stop is remembered, a suspend acted on, a continue or a
  // resize repaints. Returns at once unless the program is stopped meanwhile.
  void TakeSignals();
  void Suspend(int signal_number);
  // Stopped while the terminal belongs to another process group; false when a stop signal
  // came meanwhile.
  bool WaitUntilForeground();
  void EnterProgramMode();
  // The pen, line drawing, keypad and cursor as the terminal had them, and its modes.
  void LeaveProgramMode(bool cursor_to_bottom);
  void PrepareRepaint();

  // Hands the key decoder what the terminal has sent, without waiting.
  void ReadAvailableInput();
  void TakeInput();
  // Moves decoded keys into the machine; true when at least one key was typed.
  bool TakeDecodedKeys(Machine& machine);

  int input_fd_;
  int output_fd_;
  TerminalProfile profile_;
  SignalChannel signals_;  // before anything changes the terminal, gone after it is restored
  RawTerminal raw_;
  TerminalWriter writer_;
  KeyDecoder keys_;
  TerminalScreen screen_;
  std::string owed_;  // bytes the terminal must get before any others
  int terminal_rows_ = Machine::kRows;
  bool in_program_mode_ = false;
  bool repaint_ = false;
  bool behind_ = false;        // the terminal does not yet show the last screen in full
  bool output_ready_ = false;  // the terminal can take more of what it is owed
  bool stalled_ = false;       // the terminal took nothing for kPatience: output no longer waits
  bool input_gone_ = false;    // the terminal hung up or its input ended
  // When the key decoder last held back a lone ESC to see whether a sequence follows.
  std::optional<Clock::time_point> partial_since_;
  std::size_t bytes_sent_ = 0;
};

}  // namespace veltra::platform
