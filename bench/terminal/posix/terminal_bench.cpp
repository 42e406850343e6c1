// What the terminal host sends and spends: bytes for a full repaint and for one changed cell,
// bytes for a field rewritten 100000 times under the frame cap, and the CPU time of a 5-second
// wait for a key. Runs the real host on the testkit's drained pseudo-terminal, 80x25.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/machine.hpp"
#include "platform/posix/terminal_host.hpp"
#include "platform/posix/terminal_output.hpp"
#include "testkit/posix/pseudo_terminal.hpp"
#include "testkit/scripted.hpp"

namespace {

using veltra::platform::Machine;

void WriteText(Machine& machine, int row, int column, const std::string& text,
               std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t offset = Machine::CellOffset(0, row, column + static_cast<int>(i));
    machine.video()[offset] = static_cast<std::uint8_t>(text[i]);
    machine.video()[offset + 1] = attribute;
  }
}

// A busy screen: a framed list of entries in two colours, every cell written.
void PaintListScreen(Machine& machine) {
  for (int row = 1; row <= 25; ++row) {
    std::string line(80, ' ');
    for (int column = 0; column < 79; ++column) {
      line[static_cast<std::size_t>(column)] = static_cast<char>('A' + (row * 7 + column) % 26);
    }
    line[0] = line[78] = static_cast<char>(0xBA);
    WriteText(machine, row, 1, line, row % 3 == 0 ? 0x70 : 0x1E);
  }
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void MeasureRenderer() {
  veltra::platform::ScriptedHost host;
  Machine machine(host);
  veltra::platform::TerminalScreen screen(veltra::platform::ColourOutput::kColour);
  PaintListScreen(machine);
  std::size_t full = screen.Frame(machine).size();
  WriteText(machine, 12, 40, "x", 0x1E);
  std::size_t one = screen.Frame(machine).size();
  std::printf("full repaint (80x25, 2 colours):     %zu bytes\n", full);
  std::printf("one changed cell:                    %zu bytes\n", one);
}

// Once as fast as it goes, once with 10 microseconds of work per record, as in a pass over a
// user file: either way only the frames the cap lets through go out.
void MeasureFrameCap(veltra::platform::TerminalHost& host, Machine& machine) {
  for (auto work : {std::chrono::microseconds(0), std::chrono::microseconds(10)}) {
    constexpr int kRounds = 100000;
    std::size_t before = host.bytes_sent();
    auto started = std::chrono::steady_clock::now();
    char field[40];
    for (int round = 0; round < kRounds; ++round) {
      std::snprintf(field, sizeof field, "User %-25d", round);
      WriteText(machine, 12, 10, field, 0x1E);
      auto until = std::chrono::steady_clock::now() + work;
      while (std::chrono::steady_clock::now() < until) {
      }
      host.Present(machine, false);
    }
    host.Present(machine, true);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::size_t sent = host.bytes_sent() - before;
    double cap_frames = seconds / veltra::platform::TerminalHost::kFrameInterval + 1;
    std::printf(
        "field rewritten %d times, %2lld us work each: %6zu bytes in %.2f s "
        "(cap: %.0f frames, %.0f bytes a frame)\n",
        kRounds, static_cast<long long>(work.count()), sent, seconds, cap_frames,
        sent / cap_frames);
  }
}

void MeasureIdleWait(Machine& machine) {
  double cpu_before = CpuSeconds();
  auto wait_started = std::chrono::steady_clock::now();
  machine.Idle(5.0);
  double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wait_started).count();
  double cpu = CpuSeconds() - cpu_before;
  std::printf("waiting for a key %.2f s:             %.4f s CPU (%.3f%% of one core)\n", waited,
              cpu, 100 * cpu / waited);
}

void MeasureHost() {
  veltra::testkit::DrainedTerminal pty(25, 80);
  veltra::platform::TerminalHost host(pty.terminal(), pty.terminal());
  Machine machine(host);
  PaintListScreen(machine);
  host.Present(machine, true);
  MeasureFrameCap(host, machine);
  MeasureIdleWait(machine);
}

}  // namespace

int main() {
  MeasureRenderer();
  MeasureHost();
  return 0;
}
