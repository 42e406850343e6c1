// A test program on the terminal host: shows each keystroke it reads as "n: cc ss" (character
// and scan code in hex) on row n, and ends on q. With --defer it runs as the update pass
// does: stop signals wait for a safe point, which it reaches after each key.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/failure.hpp"
#include "platform/machine.hpp"
#include "platform/posix/terminal_host.hpp"

namespace {

using veltra::platform::Machine;

void WriteText(Machine& machine, int row, const char* text) {
  for (int column = 1; *text != '\0' && column <= Machine::kColumns; ++column, ++text) {
    machine.video()[Machine::CellOffset(0, row, column)] = static_cast<std::uint8_t>(*text);
  }
}

int Echo(bool defer) {
  veltra::platform::TerminalHost host(STDIN_FILENO, STDOUT_FILENO);
  Machine machine(host);
  if (defer) machine.SetBreakPolicy(veltra::platform::BreakPolicy::kDefer);
  WriteText(machine, 25, defer ? "READY DEFER" : "READY");
  machine.cursor() = {24, 1, true};
  try {
    for (int count = 1;; ++count) {
      auto key = machine.WaitForKey();
      char line[32];
      std::snprintf(line, sizeof line, "%d: %02X %02X", count, key.character, key.scan);
      WriteText(machine, (count - 1) % 24 + 1, line);
      if (key.character == 'q') break;
      machine.Yield();
    }
  } catch (const veltra::platform::AbruptEnd& stop) {
    if (stop.cause != veltra::platform::AbruptEnd::Cause::kStop) throw;
    host.Present(machine, true);
    return 128 + stop.number;
  }
  host.Present(machine, true);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return Echo(argc > 1 && std::strcmp(argv[1], "--defer") == 0);
}
