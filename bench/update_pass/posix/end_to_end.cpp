#include "end_to_end.hpp"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "measured_loops.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kDown = "\x1b[B";

class ProgramInTerminal {
 public:
  ProgramInTerminal(const std::filesystem::path& folder, bool journal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    child_ = ::forkpty(&master, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error("forkpty");
    if (child_ == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      const char* environment[] = {"TERM=xterm-256color", "PATH=/nonexistent", nullptr};
      std::string journal_file = JournalFile(folder).string();
      if (journal) {
        ::execle(VELTRA_PROGRAM, "veltra", "--journal", journal_file.c_str(),
                 static_cast<char*>(nullptr), environment);
      } else {
        ::execle(VELTRA_PROGRAM, "veltra", "--no-journal", static_cast<char*>(nullptr),
                 environment);
      }
      ::_exit(127);
    }
    master_ = platform::OwnedDescriptor(master);
    terminal_ = vterm_new(25, 80);
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_reset(screen_, 1);
  }
  ~ProgramInTerminal() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    vterm_free(terminal_);
  }
  ProgramInTerminal(const ProgramInTerminal&) = delete;
  ProgramInTerminal& operator=(const ProgramInTerminal&) = delete;

  // Reads what the program writes until row `row` of the screen holds `text`, or fails
  // after `limit`. Returns the row.
  std::string WaitFor(int row, std::string_view text, std::chrono::milliseconds limit = 20s) {
    Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
      std::string shown = Row(row);
      if (shown.find(text) != std::string::npos) return shown;
      if (!ReadSome(deadline)) {
        throw std::runtime_error("the program did not show \"" + std::string(text) + "\"");
      }
    }
  }

  // Row `row` (from 1) of the screen as text.
  std::string Row(int row) const {
    char text[4 * 80 + 1];
    VTermRect rect{row - 1, row, 0, 80};
    std::size_t length = vterm_screen_get_text(screen_, text, sizeof text - 1, rect);
    return std::string(text, length);
  }

  // Keys for a list that drops type-ahead: each goes in once the program waits for it.
  void Key(std::string_view key) {
    Send(key);
    std::this_thread::sleep_for(250ms);
    Drain();
  }
  // ENTER, sent again if the list was not yet waiting and dropped it: until row `row` shows
  // `text`.
  void Enter(int row, std::string_view text) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      Send("\r");
      try {
        WaitFor(row, text, 3s);
        return;
      } catch (const std::runtime_error&) {
      }
    }
    WaitFor(row, text, 1ms);
  }
  void Send(std::string_view bytes) {
    if (::write(master_.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("cannot type");
    }
  }
  void Drain() {
    while (ReadSome(Clock::now())) {
    }
  }
  int WaitForExit() {
    Clock::time_point deadline = Clock::now() + 20s;
    while (ReadSome(deadline)) {
    }
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  // Takes what has come, waiting until `deadline` for something; false when nothing came
  // in time or the terminal closed.
  bool ReadSome(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watched{master_.get(), POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
    char buffer[65536];
    ssize_t got = ::read(master_.get(), buffer, sizeof buffer);
    if (got <= 0) return false;
    bytes_ += static_cast<std::size_t>(got);
    vterm_input_write(terminal_, buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t child_ = -1;
  platform::OwnedDescriptor master_;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace

EndToEndResult RunEndToEnd(const std::filesystem::path& folder, bool journal) {
  ProgramInTerminal program(folder, journal);
  program.WaitFor(8, "Please tag security levels to modify");
  std::this_thread::sleep_for(500ms);
  program.Drain();
  // The sorted levels: New User, Normal and Archive are entries 1, 2 and 7.
  for (const char* key : {kDown, " ", kDown, " ", kDown, kDown, kDown, kDown, kDown, " "}) {
    program.Key(key);
  }
  program.Enter(8, "Please tag protocols to modify");
  std::this_thread::sleep_for(500ms);
  program.Drain();
  // UNKNOWN is tagged already; Xmodem, Ymodem and HS/Link are entries 2, 4 and 11.
  for (const char* key : {kDown, kDown, " ", kDown, kDown, " ", kDown, kDown, kDown, kDown, kDown,
                          kDown, kDown, " "}) {
    program.Key(key);
  }
  program.Enter(10, "Choose a replacement protocol:");
  std::this_thread::sleep_for(300ms);
  program.Drain();
  std::size_t seen = program.bytes();

  EndToEndResult result;
  Clock::time_point started = Clock::now();
  program.Send("z");
  std::string line = program.WaitFor(12, "Operation is complete - ", 600s);
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  result.records_updated = std::stoll(line.substr(line.find(" - ") + 3));
  program.Send("x");  // ends the closing pause
  if (program.WaitForExit() != 0) throw std::runtime_error("the program did not end normally");
  result.terminal_bytes = program.bytes() - seen;
  return result;
}

}  // namespace veltra::bench
