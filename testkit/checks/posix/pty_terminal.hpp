// A terminal for end-to-end tests: a program started in a pseudo-terminal, its output decoded
// by libvterm into a screen of cells that a test can read.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace veltra::testkit {

using std::chrono_literals::operator""ms;
using Milliseconds = std::chrono::milliseconds;

struct ScreenCell {
  std::string glyph;  // UTF-8; a blank for an empty cell
  int foreground;     // PC colour number 0-15, -1 for the terminal's default
  int background;     // PC colour number 0-15, -1 for the terminal's default
  bool blink;
  bool bold;
  bool reverse;
};

// A terminal screen decoded by libvterm, without any process behind it.
class VirtualScreen {
 public:
  // `utf8`: the terminal reads UTF-8; otherwise each byte is a character of an 8-bit set, and
  // 80h-9Fh are the C1 controls, as in a Latin-1 terminal.
  VirtualScreen(int rows, int columns, bool utf8 = true);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);
  // Rows and columns count from 1.
  std::string RowText(int row) const;
  // Every row, one line each: what scrolls up (as the run's summary makes the last screen do)
  // is still found, in whichever row it now stands.
  std::string Text() const;
  // The same rows as the lines that were written: a row used to its last column goes on in
  // the next (a line longer than the screen is wide, as a long path in the summary).
  std::string LinesText() const;
  ScreenCell Cell(int row, int column) const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  // What the terminal itself answered (to status queries), for the program's input.
  std::string TakeReplies();

 private:
  struct Callbacks;  // libvterm's, in the source file
  friend struct Callbacks;

  VTerm* vterm_;
  VTermScreen* screen_;
  int rows_;
  int columns_;
  bool cursor_visible_ = true;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  std::string replies_;
};

struct SpawnOptions {
  std::vector<std::string> arguments;  // after the program name
  // The terminal type and the locale the program gets; nullopt leaves the variable unset.
  std::optional<std::string> term = "xterm-256color";
  std::optional<std::string> lang = "C.UTF-8";
  // Where the locale is found when it is not one of the system's (LOCPATH); empty: the system's.
  std::string locale_path;
  // Whether the terminal reads UTF-8; otherwise it reads bytes of an 8-bit set such as Latin-1.
  bool terminal_utf8 = true;
  std::vector<std::string> environment;  // further variables, NAME=value
  std::string directory;                 // empty: the test's own
  // A file that standard error goes to instead of the terminal (the summary then leaves the
  // last screen in place); empty: the terminal.
  std::string error_file;
  int rows = 25;
  int columns = 80;
  // The program runs as a job of a small shell that has the terminal while the job is stopped,
  // as an interactive shell does; it starts in the foreground unless asked otherwise.
  bool job_control = false;
  bool start_in_background = false;
};

struct ExitStatus {
  int code = -1;   // exit code, or -1 when a signal ended the process
  int signal = 0;  // the signal that ended it, 0 when it exited
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
  friend void PrintTo(const ExitStatus& status, std::ostream* out) {
    *out << "exit " << status.code << ", signal " << status.signal;
  }
};

class PtyTerminal {
 public:
  PtyTerminal(const std::string& program, const SpawnOptions& options = {});
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // The pseudo-terminal's modes as the child left them (or as they are now).
  termios Modes() const;
  // Whether the modes are as before the child started: every flag, control character and
  // speed that `stty -a` shows.
  bool ModesAsFound() const;
  // Whether the child left the terminal as it found it: the modes, a visible cursor, the
  // terminal's own colours for what comes next, and the keypad out of application mode.
  ::testing::AssertionResult LeftAsFound() const;

  void Send(std::string_view bytes);
  // Sends a signal to the program (not to the shell of a job).
  void Signal(int signal_number);
  // With job control: whether the job stopped within the timeout (the shell then has the
  // terminal), and bringing it back to the foreground, continued, as `fg` does.
  bool WaitUntilStopped(Milliseconds timeout = 5000ms);
  void Foreground();
  // Whether the program (without job control) stopped itself within the timeout, as the test
  // build does at the record its environment names (held_build.hpp); false when it ended or
  // still runs. What it writes meanwhile is read.
  bool WaitUntilHeld(Milliseconds timeout = 60000ms);
  // The same without reading what it writes, as a terminal that has stalled: waits as long as
  // it takes for the program to stop itself or end.
  bool WaitUntilHeldWithoutReading();
  // Lets a held program go on; a signal sent while it was held is taken then.
  void Release();
  // Puts the modes the terminal had before the child started back, as a shell does when a job
  // it runs stops.
  void RestoreInitialModes();
  void Resize(int rows, int columns);
  // Reads what the child wrote, waiting up to `wait` for the first bytes.
  void Pump(Milliseconds wait);
  bool WaitUntil(const std::function<bool()>& done, Milliseconds timeout);
  // Whether row `row` contains `text` within the timeout.
  bool WaitForText(int row, std::string_view text, Milliseconds timeout = 5000ms);
  // Whether the child has ended, without waiting.
  bool Ended();
  // The child's end; nullopt when it still runs after the timeout.
  std::optional<ExitStatus> WaitForExit(Milliseconds timeout = 5000ms);
  // The same without reading what it writes, as a terminal that has stalled.
  std::optional<ExitStatus> WaitForExitWithoutReading(Milliseconds timeout);

  const VirtualScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return program_; }

 private:
  int master_ = -1;
  int slave_ = -1;  // kept open so that the modes can be read after the child has gone
  pid_t child_ = -1;
  pid_t program_ = -1;  // the child, or the job of the child's shell
  int to_shell_ = -1;
  int from_shell_ = -1;
  std::optional<ExitStatus> exit_;
  termios initial_modes_{};
  VirtualScreen screen_;
  std::string output_;
};

}  // namespace veltra::testkit
