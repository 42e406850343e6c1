#include "end_to_end.hpp"

#include <chrono>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "measured_loops.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/checks/posix/whole_run_script.hpp"

namespace veltra::bench {

namespace {

using Clock = std::chrono::steady_clock;
using testkit::Milliseconds;
using testkit::PtyTerminal;
using namespace std::chrono_literals;

constexpr const char* kDown = "\x1b[B";
// The rows of a list's entries: the highlight starts on the first, and a step below the last
// shows the next page.
constexpr int kFirstEntryRow = 11;
constexpr int kLastEntryRow = 18;
// How long a screen or a key's effect may take on a loaded machine: never a pause, a limit.
constexpr Milliseconds kPatience = 20000ms;

void Expect(const PtyTerminal& terminal, bool shown, std::string_view what) {
  if (!shown) {
    throw std::runtime_error("the program did not show " + std::string(what) +
                             "; the screen shows:\n" + terminal.screen().Text());
  }
}

// Waits for the list under `title` to come, then types `keys` on it, each once the one
// before has shown its effect (the protocol list drops keys typed ahead of it), and ENTER.
void TagOnList(PtyTerminal& terminal, std::string_view title,
               std::initializer_list<const char*> keys) {
  Expect(terminal, terminal.WaitForText(8, title, kPatience), title);
  Expect(terminal,
         terminal.WaitUntil(
             [&] {
               return testkit::ListHighlightOn(terminal.screen(), kFirstEntryRow,
                                               kFirstEntryRow + 1);
             },
             kPatience),
         "the list's highlight");
  for (std::string_view key : keys) {
    Expect(terminal,
           testkit::SendAndAwaitChange(terminal, key, kFirstEntryRow, kLastEntryRow, kPatience),
           "a key's effect");
  }
  terminal.Send("\r");
}

}  // namespace

EndToEndResult RunEndToEnd(const std::filesystem::path& folder, bool journal) {
  testkit::SpawnOptions options;
  options.directory = folder.string();
  options.environment = {"PATH=/nonexistent"};
  if (journal) {
    options.arguments = {"--journal", JournalFile(folder).string()};
  } else {
    options.arguments = {"--no-journal"};
  }
  PtyTerminal program(VELTRA_PROGRAM, options);
  // The sorted levels: New User, Normal and Archive are entries 1, 2 and 7.
  TagOnList(program, "Please tag security levels to modify",
            {kDown, " ", kDown, " ", kDown, kDown, kDown, kDown, kDown, " "});
  // UNKNOWN is tagged already; Xmodem, Ymodem and HS/Link are entries 2, 4 and 11.
  TagOnList(
      program, "Please tag protocols to modify",
      {kDown, kDown, " ", kDown, kDown, " ", kDown, kDown, kDown, kDown, kDown, kDown, kDown, " "});
  Expect(program, program.WaitForText(10, "Choose a replacement protocol:", kPatience), "the menu");
  std::size_t seen = program.output().size();

  EndToEndResult result;
  Clock::time_point started = Clock::now();
  program.Send("z");
  Expect(program, program.WaitForText(12, "Operation is complete - ", 600000ms),
         "the completion line");
  result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::string line = program.screen().RowText(12);
  result.records_updated = std::stoll(line.substr(line.find(" - ") + 3));
  program.Send("x");  // ends the closing pause
  std::optional<testkit::ExitStatus> status = program.WaitForExit(kPatience);
  if (status != testkit::ExitStatus{0, 0}) {
    throw std::runtime_error("the program did not end normally");
  }
  result.terminal_bytes = program.output().size() - seen;
  return result;
}

}  // namespace veltra::bench
