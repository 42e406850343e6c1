/*
 * Runs a program in a pseudo-terminal and decodes what it writes into screen cells that a test can
 * query. Output from the child is read in Pump alone: it appends the raw bytes to output_, feeds
 * them to the VirtualScreen and sends the screen's own answers back as input. WaitUntil pumps
 * between its checks, so the screen catches up while a test waits. The child's end can be
 * collected only once, so it is kept in exit_ for later calls. With job control a small forked
 * shell stands between test and program, and two pipes carry commands and reports.
 */
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/posix/pseudo_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace veltra::testkit {

namespace {

// The terminal's colour order (red before blue) back to the PC's (blue before red).
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives -1 for the default colour, a direct RGB colour and palette entries from 16 up, so callers
// cannot tell these apart. Entry 1, ANSI red, becomes PC colour 4; its bright form, entry 9,
// becomes 8 + 4 = 12.
int PcColour(const VTermColor& colour, bool is_default) {
  if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) return -1;
  int index = colour.indexed.idx;
  if (index >= 16) return -1;
  return index < 8 ? kPcOfAnsi[index] : 8 + kPcOfAnsi[index - 8];
}

// Example: U+2666 lies in the three-byte range and splits into 2, 19h and 26h, which are written
// as E2 99 A6.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// How a child ended, from its wait status.
ExitStatus EndOf(int status) {
  // The status must be that of an ended child, since a stop would pass for a death by signal;
  // callers test for a stop first or wait without WUNTRACED. An exit with 3 gives {3, 0}, an end
  // by SIGTERM {-1, 15}.
  return WIFEXITED(status) ? ExitStatus{WEXITSTATUS(status), 0} : ExitStatus{-1, WTERMSIG(status)};
}

// Takes the cause from errno, so call it straight after the failed call, before another one can
// overwrite the value.
[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// libvterm calls these while it works on input, and hands back as `user` the VirtualScreen that
// registered them.
struct VirtualScreen::Callbacks {
  static int SetProperty(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
      static_cast<VirtualScreen*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
  }
  static int MoveCursor(VTermPos position, VTermPos, int, void* user) {
    auto* self = static_cast<VirtualScreen*>(user);
    // libvterm counts rows and columns from 0, this class from 1.
    self->cursor_row_ = position.row + 1;
    self->cursor_column_ = position.col + 1;
    return 1;
  }
  static void Output(const char* bytes, std::size_t length, void* user) {
    // Answers are only gathered here; Pump takes them once the feed is done and writes them to the
    // program.
    static_cast<VirtualScreen*>(user)->replies_.append(bytes, length);
  }
  // The slots go by position: the third is the cursor move, the fourth the property change.
  // libvterm keeps a pointer to the table, so it has to outlive every screen and is static.
  static constexpr VTermScreenCallbacks kScreen = {nullptr, nullptr, MoveCursor, SetProperty,
                                                   nullptr, nullptr, nullptr,    nullptr};
};

VirtualScreen::VirtualScreen(int rows, int columns, bool utf8)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vterm_, utf8 ? 1 : 0);
  // libvterm keeps `this` from here on, so the object must stay at its address; that is why
  // copying is deleted.
  vterm_output_set_callback(vterm_, Callbacks::Output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &Callbacks::kScreen, this);
  // The reset follows the registration, so that the state it reports reaches the members.
  vterm_screen_reset(screen_, 1);
}

VirtualScreen::~VirtualScreen() {
  vterm_free(vterm_);
}

void VirtualScreen::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void VirtualScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

std::string VirtualScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += Cell(row, column).glyph;
  return text;
}

std::string VirtualScreen::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += RowText(row) + "\n";
  return text;
}

std::string VirtualScreen::LinesText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    text += RowText(row);
    // A blank last cell ends the line. On 80 columns a path of 100 characters fills one row and 20
    // cells of the next; the first row gets no line end, so the path stays in one piece and can be
    // searched for.
    if (Cell(row, columns_).glyph == " ") text += "\n";
  }
  return text;
}

ScreenCell VirtualScreen::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ScreenCell result{};
  if (cell.chars[0] == 0) {
    result.glyph = " ";
  } else {
    // A cell can hold a base character with combining marks, ended by 0 unless the array is full,
    // so one glyph may be several code points.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      AppendUtf8(result.glyph, cell.chars[i]);
    }
  }
  result.foreground = PcColour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  result.background = PcColour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  result.blink = cell.attrs.blink != 0;
  result.bold = cell.attrs.bold != 0;
  result.reverse = cell.attrs.reverse != 0;
  return result;
}

std::string VirtualScreen::TakeReplies() {
  std::string replies;
  // The swap leaves the member empty, so no answer is sent twice.
  replies.swap(replies_);
  return replies;
}

namespace {

// What the job-control shell tells the test: the job's process id, and each stop.
struct ShellReport {
  char kind;  // 'P' the job's pid, 'S' stopped
  int value;
};

void Report(int fd, char kind, int value) {
  // So small a write to a pipe is not split, which lets the other side read one whole report at a
  // time.
  ShellReport report{kind, value};
  [[maybe_unused]] ssize_t ignored = ::write(fd, &report, sizeof report);
}

// The shell of a job, in the forked child, so with calls that are safe after a fork only: the
// job gets a process group of its own and the terminal unless it starts in the background;
// when it stops, the shell takes the terminal back; on 'f' from the test it gives the
// terminal to the job again and continues it. It ends as the job ends.
[[noreturn]] void RunJobShell(int terminal, bool background, int commands, int reports,
                              char* const* arguments, char* const* environment) {
  ::signal(SIGTTOU, SIG_IGN);  // the shell sets the foreground group from the background too
  // The job waits on this pipe before its exec, so the program cannot run until its process group
  // and the terminal are settled.
  int ready[2];
  if (::pipe(ready) != 0) ::_exit(126);
  pid_t job = ::fork();
  if (job < 0) ::_exit(126);
  if (job == 0) {
    ::signal(SIGTTOU, SIG_DFL);
    ::setpgid(0, 0);
    char go = 0;
    if (::read(ready[0], &go, 1) != 1) ::_exit(126);
    ::execve(arguments[0], arguments, environment);
    ::_exit(127);
  }
  ::setpgid(job, job);
  // Done before the go byte, so a foreground job already owns the terminal at its first read.
  if (!background) ::tcsetpgrp(terminal, job);
  Report(reports, 'P', job);
  [[maybe_unused]] ssize_t ignored = ::write(ready[1], "g", 1);
  for (;;) {
    int status = 0;
    // Does not block, because the loop also has to listen for commands. A stop is reported to the
    // test; an exit code or a fatal signal is repeated by the shell on itself, so that the test's
    // waitpid sees the job's end as the shell's.
    pid_t changed = ::waitpid(job, &status, WUNTRACED | WNOHANG);
    if (changed == job && WIFSTOPPED(status)) {
      ::tcsetpgrp(terminal, ::getpgrp());
      // Sent after the terminal is taken back, so a test that has seen the report can rely on the
      // shell having it.
      Report(reports, 'S', WSTOPSIG(status));
    } else if (changed == job && WIFEXITED(status)) {
      ::_exit(WEXITSTATUS(status));
    } else if (changed == job && WIFSIGNALED(status)) {
      ::signal(WTERMSIG(status), SIG_DFL);
      ::kill(::getpid(), WTERMSIG(status));
      ::_exit(128 + WTERMSIG(status));
    }
    // The 5 ms limit paces the loop: without a command, a change of the job is noticed after about
    // that time.
    pollfd watched{commands, POLLIN, 0};
    char command = 0;
    if (::poll(&watched, 1, 5) > 0 && ::read(commands, &command, 1) == 1 && command == 'f') {
      ::tcsetpgrp(terminal, job);
      ::kill(-job, SIGCONT);
    }
  }
}

// What the child is started with, made before the fork: after it only exec-safe calls.
struct ChildPlan {
  std::vector<std::string> argument_texts;
  std::vector<std::string> environment_texts;
  std::vector<char*> arguments;
  std::vector<char*> environment;

  // The environment holds only what is added here; nothing is inherited from the test runner.
  ChildPlan(const std::string& program, const SpawnOptions& options) {
    argument_texts = {program};
    argument_texts.insert(argument_texts.end(), options.arguments.begin(), options.arguments.end());
    if (options.term) environment_texts.push_back("TERM=" + *options.term);
    if (options.lang) environment_texts.push_back("LANG=" + *options.lang);
    if (!options.locale_path.empty()) {
      environment_texts.push_back("LOCPATH=" + options.locale_path);
    }
    environment_texts.insert(environment_texts.end(), options.environment.begin(),
                             options.environment.end());
    // Pointers are taken only after all the texts are in place: a vector that grows moves its
    // strings, and earlier pointers would dangle.
    for (auto& text : argument_texts) arguments.push_back(text.data());
    arguments.push_back(nullptr);
    for (auto& text : environment_texts) environment.push_back(text.data());
    environment.push_back(nullptr);
  }
};

// The forked child: a session of its own with the pseudo-terminal as its controlling terminal
// and standard streams, every signal as a fresh process has it, then the program (or the shell
// of its job).
[[noreturn]] void RunChild(const std::string& slave_path, const SpawnOptions& options,
                           ChildPlan& plan, int commands, int reports) {
  ::setsid();
  // The session comes first, because only a session leader can take a controlling terminal.
  int terminal = ::open(slave_path.c_str(), O_RDWR);
  if (terminal < 0) ::_exit(126);
  ::ioctl(terminal, TIOCSCTTY, 0);
  ::dup2(terminal, 0);
  ::dup2(terminal, 1);
  ::dup2(terminal, 2);
  // If the open itself returned 0, 1 or 2, closing it would close a standard stream.
  if (terminal > 2) ::close(terminal);
  if (!options.error_file.empty()) {
    // This replaces the terminal on descriptor 2 only. The descriptor opened here closes at the
    // exec, while its copy from dup2 stays open.
    int errors = ::open(options.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0 || ::dup2(errors, 2) != 2) ::_exit(126);
  }
  // A blocked signal mask survives an exec, as ignored signals do, so both are cleared.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Every signal with its default action, whatever the test runner ignored.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) ::signal(signal_number, SIG_DFL);
  }
  // The directory changes after the error file is opened: a relative error file is found from the
  // test's directory, a relative program path from the new one.
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
  if (options.job_control) {
    RunJobShell(0, options.start_in_background, commands, reports, plan.arguments.data(),
                plan.environment.data());
  }
  ::execve(plan.arguments[0], plan.arguments.data(), plan.environment.data());
  ::_exit(127);
}

}  // namespace

// The modes are saved and the plan is built before the fork, so the child cannot have altered the
// first and need not allocate for the second. Under job control the constructor returns only once
// the shell has reported the job's pid.
PtyTerminal::PtyTerminal(const std::string& program, const SpawnOptions& options)
    : screen_(options.rows, options.columns, options.terminal_utf8) {
  PseudoTerminal pty = OpenPseudoTerminal(options.rows, options.columns);
  master_ = pty.master.Release();
  slave_ = pty.terminal.Release();
  ::tcgetattr(slave_, &initial_modes_);

  ChildPlan plan(program, options);
  int commands[2] = {-1, -1};
  int reports[2] = {-1, -1};
  if (options.job_control && (::pipe(commands) != 0 || ::pipe(reports) != 0)) Fail("pipe");
  child_ = ::fork();
  if (child_ < 0) Fail("fork");
  if (child_ == 0) RunChild(pty.terminal_path, options, plan, commands[0], reports[1]);
  program_ = child_;
  if (options.job_control) {
    ::close(commands[0]);
    ::close(reports[1]);
    to_shell_ = commands[1];
    from_shell_ = reports[0];
    // The test's copy of the write end is closed by now, so a shell that dies before reporting
    // gives an end of file here instead of an endless wait.
    ShellReport report{};
    if (::read(from_shell_, &report, sizeof report) != sizeof report || report.kind != 'P') {
      Fail("starting the job");
    }
    program_ = report.value;
  }
}

bool PtyTerminal::WaitUntilStopped(Milliseconds timeout) {
  bool stopped = false;
  WaitUntil(
      [&] {
        // The zero timeout keeps the read from blocking. Each call uses up one report, and a stop
        // that came before the call is still waiting in the pipe.
        pollfd watched{from_shell_, POLLIN, 0};
        ShellReport report{};
        if (::poll(&watched, 1, 0) > 0 &&
            ::read(from_shell_, &report, sizeof report) == sizeof report && report.kind == 'S') {
          stopped = true;
        }
        return stopped;
      },
      timeout);
  return stopped;
}

bool PtyTerminal::WaitUntilHeld(Milliseconds timeout) {
  bool held = false;
  WaitUntil(
      [&] {
        if (exit_) return true;
        int status = 0;
        if (::waitpid(child_, &status, WNOHANG | WUNTRACED) != child_) return false;
        // A stop and an end both finish the wait, but only a stop sets `held`; the end is stored,
        // as waitpid will not give it again.
        if (WIFSTOPPED(status)) {
          held = true;
        } else {
          exit_ = EndOf(status);
        }
        return true;
      },
      timeout);
  return held;
}

bool PtyTerminal::WaitUntilHeldWithoutReading() {
  if (exit_) return false;
  int status = 0;
  // Blocks without pumping, so the program's output stays unread; an interrupted wait is simply
  // repeated.
  while (::waitpid(child_, &status, WUNTRACED) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFSTOPPED(status)) return true;
  exit_ = EndOf(status);
  return false;
}

void PtyTerminal::Release() {
  ::kill(child_, SIGCONT);
}

void PtyTerminal::RestoreInitialModes() {
  ::tcsetattr(slave_, TCSANOW, &initial_modes_);
}

void PtyTerminal::Foreground() {
  if (::write(to_shell_, "f", 1) != 1) Fail("asking the shell to continue the job");
}

PtyTerminal::~PtyTerminal() {
  // With exit_ set the child is already reaped, and its number may belong to another process.
  // Otherwise the wait after the kill keeps a zombie from being left.
  if (!exit_ && child_ > 0) {
    ::kill(child_, SIGKILL);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }
  // A job is not this process's child and would outlive its killed shell, so it is ended
  // separately.
  if (program_ != child_ && program_ > 0) ::kill(program_, SIGKILL);
  for (int fd : {slave_, master_, to_shell_, from_shell_}) {
    if (fd >= 0) ::close(fd);
  }
}

termios PtyTerminal::Modes() const {
  termios modes{};
  ::tcgetattr(slave_, &modes);
  return modes;
}

bool PtyTerminal::ModesAsFound() const {
  termios now = Modes();
  // Compared field by field, since comparing the bytes of the structure would take in its padding
  // too.
  return now.c_iflag == initial_modes_.c_iflag && now.c_oflag == initial_modes_.c_oflag &&
         now.c_cflag == initial_modes_.c_cflag && now.c_lflag == initial_modes_.c_lflag &&
         std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(initial_modes_.c_cc)) &&
         ::cfgetispeed(&now) == ::cfgetispeed(&initial_modes_) &&
         ::cfgetospeed(&now) == ::cfgetospeed(&initial_modes_);
}

namespace {

// Whether `off` was sent after the last `on`, or `on` never was.
bool LastIsOff(const std::string& output, std::string_view on, std::string_view off) {
  // With `on` at 10 and `off` at 50 the answer is true; another `on` at 90 makes it false.
  std::size_t last_on = output.rfind(on);
  if (last_on == std::string::npos) return true;
  std::size_t last_off = output.rfind(off);
  return last_off != std::string::npos && last_off > last_on;
}

}  // namespace

::testing::AssertionResult PtyTerminal::LeftAsFound() const {
  if (!ModesAsFound()) return ::testing::AssertionFailure() << "the terminal modes were changed";
  if (!screen_.cursor_visible()) return ::testing::AssertionFailure() << "the cursor is hidden";
  // The cells do not show which colours the next text would get, so the raw output is searched:
  // the last plain reset must come after the last sequence that resets and then sets attributes.
  std::size_t last_pen = output_.rfind("\x1b[0;");
  std::size_t last_reset = output_.rfind("\x1b[0m");
  if (last_pen != std::string::npos && (last_reset == std::string::npos || last_reset < last_pen)) {
    return ::testing::AssertionFailure() << "the colours were left set";
  }
  // Keypad transmit mode as xterm, screen, tmux and the Linux console switch it.
  if (!LastIsOff(output_, "\x1b[?1h", "\x1b[?1l") || !LastIsOff(output_, "\x1b=", "\x1b>")) {
    return ::testing::AssertionFailure() << "the keypad was left in application mode";
  }
  return ::testing::AssertionSuccess();
}

void PtyTerminal::Send(std::string_view bytes) {
  // A write may take only part of the bytes; the loop goes on with the rest.
  while (!bytes.empty()) {
    ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("writing to the pty");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtyTerminal::Signal(int signal_number) {
  ::kill(program_, signal_number);
}

void PtyTerminal::Resize(int rows, int columns) {
  // The decoder and the kernel must agree on the size, or the program would draw for another
  // screen than the one tests read.
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  screen_.Resize(rows, columns);
  ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the child by SIGWINCH
}

// Waits up to `wait` for the first bytes, then takes at most 4096 at a time until nothing is
// ready. Answers go out after each block, as the program may be waiting for one before it writes
// more.
void PtyTerminal::Pump(Milliseconds wait) {
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    pollfd watched{master_, POLLIN, 0};
    if (::poll(&watched, 1, timeout) <= 0 || (watched.revents & POLLIN) == 0) return;
    char buffer[4096];
    ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(got));
    screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    std::string replies = screen_.TakeReplies();
    if (!replies.empty()) Send(replies);
    timeout = 0;  // take what else is there, without waiting again
  }
}

bool PtyTerminal::WaitUntil(const std::function<bool()>& done, Milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Checked before the deadline, so even a zero timeout tests the condition once, and output
    // from the last pump still counts.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(10ms);
  }
}

bool PtyTerminal::WaitForText(int row, std::string_view text, Milliseconds timeout) {
  return WaitUntil([&] { return screen_.RowText(row).find(text) != std::string::npos; }, timeout);
}

bool PtyTerminal::Ended() {
  if (exit_) return true;
  int status = 0;
  // Without WUNTRACED a stopped child counts as running, and its stop is left for WaitUntilHeld.
  if (::waitpid(child_, &status, WNOHANG) != child_) return false;
  exit_ = EndOf(status);
  return true;
}

std::optional<ExitStatus> PtyTerminal::WaitForExit(Milliseconds timeout) {
  // Pumping meanwhile lets a program that is blocked on a full terminal finish and exit.
  WaitUntil([&] { return Ended(); }, timeout);
  Pump(0ms);  // what it wrote last
  return exit_;
}

std::optional<ExitStatus> PtyTerminal::WaitForExitWithoutReading(Milliseconds timeout) {
  if (Ended()) return exit_;
  // Readable once the child has ended.
  int ended = static_cast<int>(::syscall(SYS_pidfd_open, child_, 0));
  if (ended < 0) Fail("pidfd_open");
  pollfd watched{ended, POLLIN, 0};
  ::poll(&watched, 1, static_cast<int>(timeout.count()));
  ::close(ended);
  // The poll does not reap the child; this does, and after a timeout it leaves exit_ empty.
  Ended();
  return exit_;
}

}  // namespace veltra::testkit
