#include "testkit/posix/process_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/posix/owned_descriptor.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"

extern char** environ;

namespace veltra::testkit {

namespace {

using platform::OwnedDescriptor;

constexpr std::chrono::milliseconds kPatience{60'000};

// The exit code in a wait status; -1 when a signal ended the child.
int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the child; one that hangs is killed.
int WaitForChild(pid_t child) {
  OwnedDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  pollfd watched{ended.get(), POLLIN, 0};
  int status = 0;
  if (ended.get() < 0 || ::poll(&watched, 1, static_cast<int>(kPatience.count())) != 1) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
  }
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

// The texts and the NULL-ended pointer array execve wants, alive as long as the object.
class ArgumentArray {
 public:
  explicit ArgumentArray(std::vector<std::string> texts) : texts_(std::move(texts)) {
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// Starts the program with its standard streams on the named files; -1 when it cannot start.
pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, const std::vector<std::string>& environment,
                 const std::string& out_path, const std::string& err_path) {
  // Everything the child needs is built before the fork: after it only exec-safe calls.
  std::vector<std::string> argument_texts = {program};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  ArgumentArray argv(std::move(argument_texts));
  ArgumentArray envp(environment);

  pid_t child = ::fork();
  if (child != 0) return child;
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  ::execve(argv.get()[0], argv.get(), envp.get());
  ::_exit(127);
}

}  // namespace

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::vector<std::string>& environment) {
  // The outputs go to a folder of their own, so the working folder sees no new file.
  TemporaryFolder outputs;
  std::string out_path = (outputs.path() / "out").string();
  std::string err_path = (outputs.path() / "err").string();
  pid_t child = StartChild(program, arguments, directory, environment, out_path, err_path);
  if (child < 0) return {};
  ProcessRun run;
  run.exit_code = WaitForChild(child);
  run.out = ReadFileBytes(out_path);
  run.err = ReadFileBytes(err_path);
  return run;
}

BackgroundProcess::BackgroundProcess(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::string& directory,
                                     const std::vector<std::string>& environment,
                                     const std::string& error_file)
    : pid_(StartChild(program, arguments, directory, environment, "/dev/null",
                      error_file.empty() ? "/dev/null" : error_file)) {}

bool BackgroundProcess::AwaitHeld() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t changed = 0;
  while ((changed = ::waitpid(pid_, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (changed == pid_ && WIFSTOPPED(status)) return true;
  // It ended before it came to the record.
  pid_ = -1;
  exit_code_ = ExitCodeOf(status);
  return false;
}

void BackgroundProcess::Signal(int signal_number) {
  if (pid_ > 0) ::kill(pid_, signal_number);
}

int BackgroundProcess::End(int signal_number) {
  if (pid_ <= 0) return exit_code_;
  ::kill(pid_, signal_number);
  // A held program takes the signal once it goes on.
  if (signal_number != SIGKILL) ::kill(pid_, SIGCONT);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  exit_code_ = ExitCodeOf(status);
  return exit_code_;
}

std::vector<std::string> ThisEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

}  // namespace veltra::testkit
