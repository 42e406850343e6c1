// The host that runs the machine in a Windows console: page 0 written into the console's cells
// (changed rows only), keys from the console's key events, Beep for tones, and Ctrl-C,
// Ctrl-Break and closing the window turned into Interrupted where the break policy allows.
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "platform/interactive_host.hpp"
#include "platform/machine.hpp"
#include "platform/windows/console_stops_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

// The console as the program found it, put back when this goes: input and output modes,
// cursor size and visibility, and the colours of text written after the program.
class SavedConsole {
 public:
  SavedConsole(HANDLE input, HANDLE output);
  SavedConsole(const SavedConsole&) = delete;
  SavedConsole& operator=(const SavedConsole&) = delete;
  ~SavedConsole();

 private:
  HANDLE input_;
  HANDLE output_;
  DWORD input_mode_ = 0;
  DWORD output_mode_ = 0;
  CONSOLE_CURSOR_INFO cursor_{};
  WORD attributes_ = 0;
};

// The console window's size in cells, or nothing when the output is not a console.
std::optional<COORD> ConsoleWindowSize(HANDLE output);

class ConsoleHost : public InteractiveHost {
 public:
  // Takes over the console of the process until destroyed.
  ConsoleHost(HANDLE input, HANDLE output);
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;
  ~ConsoleHost() override = default;

  double SecondsSinceMidnight() override;
  bool ColourDisplay() override { return colour_; }

 protected:
  Clock::time_point CheapNow() override;
  // Keeps the stop that came, if any, until it is raised.
  void TakeStops() override;
  // Reads the console input events waiting, without waiting; true when a key was typed.
  bool TakeKeys(Machine& machine) override;
  void WaitForEvents(std::optional<Clock::time_point> deadline) override;
  bool InputGone() const override { return input_gone_; }
  bool RedrawDue() const override { return resized_; }
  void Draw(const Machine& machine, bool now) override;
  void StartTone(int frequency_hz, int milliseconds) override;
  void WaitForStops(Clock::time_point deadline) override;

 private:
  using Row = std::array<CHAR_INFO, Machine::kColumns>;
  // Forgets what the console shows, so that the next frame writes every row.
  void Invalidate();
  // After a resize: the screen's place in the window, the window cleared, every row owed.
  void FollowWindow();

  HANDLE input_;
  HANDLE output_;
  ConsoleStops stops_;  // first in, last out: no stop can end the process with the console raw
  SavedConsole saved_;
  bool colour_;
  // Where row 1, column 1 of the screen lies in the console's buffer, and how many rows of
  // the 25 the window shows.
  COORD origin_{};
  int visible_rows_ = Machine::kRows;
  std::array<Row, Machine::kRows> shown_{};
  std::array<bool, Machine::kRows> row_valid_{};
  std::optional<Cursor> shown_cursor_;
  bool resized_ = false;
  bool input_gone_ = false;
};

}  // namespace veltra::platform
