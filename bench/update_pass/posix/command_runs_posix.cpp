/*
 * Runs one batch or undo command inside the benchmark's own process and times it. TimeCommand
 * parses the words, sets up host, machine and DOS services for this run alone, then times just the
 * call that does the work, so set-up stays out of the figure.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "app/command_runs.hpp"
#include "app/options.hpp"
#include "command_runs.hpp"
#include "platform/batch_host.hpp"
#include "platform/posix/dos_posix.hpp"
#include "runtime/program.hpp"

namespace veltra::bench {

double TimeCommand(const std::filesystem::path& board, const std::filesystem::path& state,
                   const std::vector<std::string>& words, FileAccess access) {
  // These pointers borrow the text of `words`, which outlives the call.
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  const CommandLine command = ParseCommandLine(arguments);
  std::unique_ptr<platform::Host> host = platform::OpenBatchHost();
  platform::Machine machine(*host);
  platform::DosPosix dos({"XDG_STATE_HOME=" + state.string()}, board.string());
  if (access == FileAccess::kPositioned) {
    // The probe answers "remote" for whatever descriptor it is given, which forces the positioned
    // access.
    dos.SetFileSystemProbe([](int) { return platform::FileSystemKind::kRemote; });
  }
  Program program(machine, dos);
  // The run's messages go to temporary files, apart from the benchmark's table; the files vanish
  // when closed.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
  if (!out || !err) throw std::runtime_error("no temporary file for the run's output");
  const auto started = std::chrono::steady_clock::now();
  // Whatever is not an undo goes to RunBatch.
  const int status = command.request == CommandRequest::kUndo
                         ? RunUndo(program, command, out.get(), err.get())
                         : RunBatch(program, command, out.get(), err.get());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (status != 0) {
    std::string text(4096, '\0');
    // The stream stands at its end after the run's writes, and C requires a reposition between
    // writing and reading. At most the first 4096 bytes are quoted.
    std::rewind(err.get());
    text.resize(std::fread(text.data(), 1, text.size(), err.get()));
    throw std::runtime_error("the run ended with status " + std::to_string(status) + ": " + text);
  }
  return seconds;
}

}  // namespace veltra::bench
