// The host that runs the machine on a real terminal: page 0 and the cursor shown through the
// damage-tracking renderer, keys decoded by libtermkey, the bell for tones, and Ctrl-C and the
// stop signals turned into Interrupted where the break policy allows.
#pragma once

#include <termkey.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/machine.hpp"
#include "platform/terminal_signals.hpp"
#include "platform/terminal_mode.hpp"
#include "platform/terminal_output.hpp"

namespace veltra::platform {

class TerminalHost : public Host {
 public:
  static constexpr double kFrameInterval = 1.0 / 30;

  // Takes over the terminal until destroyed. The descriptors stay open and owned by the caller.
  TerminalHost(int input_fd, int output_fd);
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;
  ~TerminalHost() override;

  double SecondsSinceMidnight() override;
  void PumpInput(Machine& machine, double timeout_seconds) override;
  void Present(const Machine& machine, bool now) override;
  void Sound(int frequency_hz, double clock_ticks) override;
  bool ColourDisplay() override { return colour_; }
  void CheckStop() override;

  // Bytes written to the terminal since the start, for measuring the output.
  std::size_t bytes_sent() const { return bytes_sent_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct TermKeyDeleter {
    void operator()(TermKey* keys) const { termkey_destroy(keys); }
  };

  void Send(std::string_view bytes);
  // Reads the signals that came; a stop is remembered, a resize repaints. Returns at once.
  void TakeSignals();
  // Raises the stop that came, if any.
  void RaisePendingStop();
  // Hands libtermkey what the terminal has sent, without waiting.
  void ReadAvailableInput();
  // Moves decoded keys into the machine; true when at least one key was typed.
  bool TakeKeys(Machine& machine, bool force_partial);
  void Resize();

  int input_fd_;
  int output_fd_;
  SignalChannel signals_;  // first in, last out: no stop signal can end the process raw
  bool colour_;
  RawTerminal raw_;
  std::unique_ptr<TermKey, TermKeyDeleter> keys_;
  TerminalScreen screen_;
  std::optional<int> pending_stop_;
  bool resized_ = false;
  bool input_gone_ = false;  // the terminal hung up or its input ended
  Clock::time_point last_frame_{};
  static constexpr std::chrono::milliseconds kStopCheckInterval{1};
  Clock::time_point last_stop_check_{};
  // When libtermkey last held back a lone ESC to see whether a sequence follows.
  std::optional<Clock::time_point> partial_since_;
  std::size_t bytes_sent_ = 0;
};

}  // namespace veltra::platform
