// veltra: changes the default transfer protocol in the user records of a Wildcat! 3.x board.
// Runs on the terminal or console window it is started from; the screen it leaves stays after
// it ends. A batch run or an undo, asked for on the command line, needs no console.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/board_folder.hpp"
#include "app/board_listing.hpp"
#include "app/command_runs.hpp"
#include "app/entry.hpp"
#include "app/journal_listing.hpp"
#include "app/journal_prune_run.hpp"
#include "app/options.hpp"
#include "app/run_summary.hpp"
#include "app/summary_lines.hpp"
#include "platform/batch_host.hpp"
#include "platform/console_session.hpp"
#include "platform/host_dos.hpp"
#include "platform/machine.hpp"
#include "platform/standard_streams.hpp"
#include "platform/terminal_charset.hpp"
#include "runtime/program.hpp"

namespace {

using veltra::platform::HostDos;

// What an operator without a fit console can do instead; nothing has been read yet.
constexpr const char* kWithoutConsole =
    "veltra: without one, give the change as a batch run (--levels, --protocols and --to), or "
    "see what the board offers with --list; 'veltra --help' says more\n";

// The DOS services, started in the board's folder: the current one, or --board DIR.
// An undo of a journal named runs in the folder the journal's run was started in.
std::unique_ptr<HostDos> MakeDos(const veltra::CommandLine& command) {
  std::optional<std::string> board = veltra::BoardFolderOf(command);
  if (std::optional<std::string> gone = veltra::GoneJournalBoard(command)) {
    std::fputs(veltra::FittedLines("veltra: the journal's board folder " +
                                   veltra::Unbroken(veltra::Printable(*gone)) +
                                   " is not there any more: the board is looked for in the current "
                                   "folder; name its folder with --board DIR\n")
                   .c_str(),
               stderr);
  }
  if (!board) return std::make_unique<HostDos>();
  std::string folder = veltra::platform::AbsoluteHostPath(*board);
  std::string problem = veltra::platform::FolderProblem(folder);
  if (!problem.empty()) {
    std::string named = command.board_folder ? "--board" : "the journal's board folder";
    std::fputs(veltra::FittedLines(
                   "veltra: " + named + " " + veltra::Unbroken(veltra::Printable(folder)) +
                   ": cannot use it as the board's folder: " + problem +
                   "\nveltra: name the folder that holds MAKEWILD.DAT" +
                   (command.board_folder ? "" : " with --board DIR") + "; nothing was read\n")
                   .c_str(),
               stderr);
    return nullptr;
  }
  return std::make_unique<HostDos>(veltra::platform::ProcessEnvironment(), folder);
}

// The interactive run; the summary is printed once the console is as it was found.
int RunOnConsole(veltra::platform::Dos& dos, const veltra::CommandLine& command) {
  std::string summary;
  int status = 0;
  {
    std::unique_ptr<veltra::platform::Host> host = veltra::platform::OpenConsoleHost();
    veltra::platform::Machine machine(*host);
    veltra::Program program(machine, dos);
    program.options = veltra::OptionsOf(command);
    status = veltra::RunProgram(program);
    host->Present(machine, true);
    summary = veltra::RunSummary(program, status);
  }
  // The cursor is left on the frame's last side row: the summary starts below the frame.
  if (!summary.empty() && veltra::platform::ErrorsGoToConsole()) summary = "\n\n" + summary;
  std::fputs(summary.c_str(), stderr);
  return status;
}

int RunWithoutConsole(veltra::platform::Dos& dos, const veltra::CommandLine& command,
                      std::FILE* out) {
  std::unique_ptr<veltra::platform::Host> host = veltra::platform::OpenBatchHost();
  veltra::platform::Machine machine(*host);
  veltra::Program program(machine, dos);
  if (command.request == veltra::CommandRequest::kUndo) {
    return veltra::RunUndo(program, command, out, stderr);
  }
  if (command.request == veltra::CommandRequest::kJournals) {
    return veltra::RunJournalListing(program, command, out, stderr);
  }
  if (command.request == veltra::CommandRequest::kPrune) {
    return veltra::RunPrune(program, command, out, stderr);
  }
  if (command.request == veltra::CommandRequest::kList) {
    return veltra::RunList(program, command, out, stderr);
  }
  return veltra::RunBatch(program, command, out, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: none may take the number of a closed standard stream.
  veltra::platform::StandardStreams streams = veltra::platform::GuardStandardStreams();
  // Options are answered before the console is touched or any file is looked for.
  // The words as typed: on Windows the wide command line, which argv gives only in part.
  std::vector<std::string> arguments = veltra::platform::CommandArguments(argc, argv);
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  veltra::CommandLine command = veltra::ParseCommandLine(words);
  command.charset = veltra::platform::ProcessCharset();
  switch (command.request) {
    case veltra::CommandRequest::kRun:
    case veltra::CommandRequest::kBatch:
    case veltra::CommandRequest::kUndo:
    case veltra::CommandRequest::kList:
    case veltra::CommandRequest::kJournals:
    case veltra::CommandRequest::kPrune:
      break;
    default:
      return veltra::AnswerCommandLine(command, streams.output_closed ? nullptr : stdout, stderr);
  }
  // The character set names are read and shown in: the same refusal for every kind of run,
  // before any file is looked at.
  if (auto problem = veltra::platform::ProcessCharsetProblem()) {
    std::fputs(veltra::FittedLines("veltra: " + *problem + "; nothing was read\n").c_str(), stderr);
    return 1;
  }
  try {
    std::unique_ptr<HostDos> dos = MakeDos(command);
    if (!dos) return veltra::kUsageErrorStatus;  // a bad argument
    if (command.request != veltra::CommandRequest::kRun) {
      return RunWithoutConsole(*dos, command, streams.output_closed ? nullptr : stdout);
    }
    if (auto problem = veltra::platform::ConsoleUnfit()) {
      std::fputs(veltra::FittedLines(*problem + "\n" + kWithoutConsole).c_str(), stderr);
      return 1;
    }
    return RunOnConsole(*dos, command);
  } catch (const std::exception& error) {
    // The console is back in its own modes by now, so the message reads normally.
    std::fprintf(stderr, "veltra: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fputs("veltra: ended by an unexpected fault\n", stderr);
    return 1;
  }
}
