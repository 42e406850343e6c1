// Runs a program to its end without a terminal: standard input from /dev/null, standard output
// and error caught, in a working folder and environment of the test's choice. One that has not
// ended after a minute (waiting for a terminal, say) is killed.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace veltra::testkit {

struct ProcessRun {
  int exit_code = -1;  // -1 when the program could not start or did not exit by itself
  std::string out;
  std::string err;
};

ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory, const std::vector<std::string>& environment);

// A program started with the same plumbing as RunProcess, standard output thrown away and standard
// error to `error_file` when one is named, which the test ends when it chooses: killed, or sent
// a stop signal and waited for. The destructor kills one that still runs.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, const std::vector<std::string>& environment,
                    const std::string& error_file = {});
  ~BackgroundProcess() { End(); }
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // Waits until the program has stopped itself, as the test build does at the record its
  // environment names (held_build.hpp); false when it ended first.
  bool AwaitHeld();
  // Sends a signal; one sent while the program is held waits for it to go on.
  void Signal(int signal_number);
  // Lets a held program go on.
  void Release() { Signal(SIGCONT); }
  // Sends the signal (if the program still runs) and waits for its end; its exit code, or -1
  // when a signal ended it.
  int End(int signal_number = SIGKILL);
  // Waits for its end by itself.
  int Wait() { return End(0); }

 private:
  int pid_ = -1;
  int exit_code_ = -1;
};

// The environment of this process, for a program that is to run in it.
std::vector<std::string> ThisEnvironment();

}  // namespace veltra::testkit
