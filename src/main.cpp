// veltra: changes the default transfer protocol in the user records of a Wildcat! 3.x board.
// Runs on the terminal or console window it is started from; the screen it leaves stays after
// it ends.
#include <cstdio>
#include <exception>
#include <memory>
#include <span>

#include "frame/entry.hpp"
#include "frame/options.hpp"
#include "frame/program.hpp"
#include "platform/console_session.hpp"
#include "platform/host_dos.hpp"
#include "platform/machine.hpp"

namespace {

int RunOnTerminal() {
  std::unique_ptr<veltra::platform::Host> host = veltra::platform::OpenConsoleHost();
  veltra::platform::Machine machine(*host);
  veltra::platform::HostDos dos;
  veltra::Program program(machine, dos);
  int status = veltra::RunProgram(program);
  host->Present(machine, true);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Options are answered before the terminal is touched or any file is looked for.
  veltra::CommandLine command = veltra::ParseCommandLine(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc > 1 ? argc - 1 : 0)));
  if (command.request != veltra::CommandRequest::kRun) {
    return veltra::AnswerCommandLine(command, stdout, stderr);
  }
  if (auto problem = veltra::platform::ConsoleUnfit()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  try {
    return RunOnTerminal();
  } catch (const std::exception& error) {
    // The terminal is back in its own modes by now, so the message reads normally.
    std::fprintf(stderr, "veltra: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fputs("veltra: ended by an unexpected fault\n", stderr);
    return 1;
  }
}
