/*
 * Starts the built program in a forked child with a state folder of its own, and finds the journal
 * that a run leaves there. The strings and pointer lists for execve are built before the fork, so
 * the child has nothing left to allocate. The parent waits with wait4, which hands back the status
 * and the resource usage of that one child. Standard error comes back through a file in the state
 * folder, read after the child has ended.
 */
#include "whole_process.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace veltra::bench {

namespace {

// This process's environment with XDG_STATE_HOME replaced.
std::vector<std::string> EnvironmentWithState(const std::filesystem::path& state) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with("XDG_STATE_HOME=")) continue;
    environment.emplace_back(*entry);
  }
  environment.push_back("XDG_STATE_HOME=" + state.string());
  return environment;
}

// The pointers lead into the strings themselves, so `strings` must outlive the result unchanged;
// execve finds the end of the list by its null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessResult RunProgramProcess(const std::vector<std::string>& arguments,
                                const std::filesystem::path& state) {
  std::vector<std::string> argv_strings{VELTRA_PROGRAM};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env_strings = EnvironmentWithState(state);
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);
  const std::filesystem::path err_file = state / "stderr.txt";
  // Before the fork, since the child's open makes stderr.txt but not its folder, and before the
  // clock starts, so it is not timed.
  std::filesystem::create_directories(state);
  const auto started = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork");
  // Nothing after execve runs unless it fails; _exit then skips the exit handlers and buffers
  // copied from the parent, and 127 makes the parent throw.
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ProcessResult result;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.max_rss_kb = usage.ru_maxrss;
  std::ostringstream text;
  text << std::ifstream(err_file).rdbuf();
  result.err = text.str();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the program ended with status " +
                             std::to_string(WEXITSTATUS(status)) + ": " + result.err);
  }
  return result;
}

// No dates are compared: with a.vjournal and b.vjournal present and `except` naming the first, the
// second is returned, while without `except` the same folder throws.
std::filesystem::path NewestJournal(const std::filesystem::path& state,
                                    const std::filesystem::path& except) {
  std::filesystem::path found;
  for (const auto& entry : std::filesystem::directory_iterator(state / "veltra")) {
    if (entry.path().extension() != ".vjournal" || entry.path() == except) continue;
    if (!found.empty()) throw std::runtime_error("more than one new journal");
    found = entry.path();
  }
  if (found.empty()) throw std::runtime_error("no journal in the state folder");
  return found;
}

}  // namespace veltra::bench
