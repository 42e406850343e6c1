/*
 * Forks a child that runs a test's callback and signals readiness over a pipe, then lets the
 * parent wait for it or end it. A positive pid_ means a child not yet reaped; Wait and Stop reset
 * it to -1 after reaping, so the destructor won't signal a reused pid. The helpers at the end
 * serve the child's work: freezing another process and watching a byte of a file.
 */
#include "board_node.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace veltra::proof {

BoardNode::BoardNode(std::function<void(int ready)> work) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    int status = 0;
    try {
      work(pipe_ends[1]);
    } catch (...) {
      status = 1;
    }
    // Straight out: the test program's own state (its files, its test results) is the
    // parent's to finish.
    ::_exit(status);
  }
  ::close(pipe_ends[1]);
  ready_ = pipe_ends[0];
}

BoardNode::~BoardNode() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (ready_ >= 0) ::close(ready_);
}

bool BoardNode::AwaitReady(std::chrono::milliseconds timeout) {
  pollfd watched{ready_, POLLIN, 0};
  char byte = 0;
  // A child that ends without writing also wakes poll, but the read then gives 0 bytes, so the
  // result is false.
  return ::poll(&watched, 1, static_cast<int>(timeout.count())) == 1 &&
         ::read(ready_, &byte, 1) == 1;
}

std::optional<int> BoardNode::Wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      pid_ = -1;
      // Death by a signal is folded into the same number: SIGKILL (9) gives 128 + 9 = 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Checked after waitpid, so even a zero timeout looks at the child once.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    ::usleep(1000);
  }
  return std::nullopt;
}

void BoardNode::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

namespace {

// The state letter of a process, from /proc: 'T' once a stop signal has stopped it.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may itself hold spaces or ')', so the last ')' counts: in "42 (a) b) T
  // 1" the state is two characters after it.
  std::size_t name_end = line.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= line.size() ? '?' : line[name_end + 2];
}

}  // namespace

HeldStill::HeldStill(pid_t pid) : pid_(pid) {
  if (::kill(pid_, SIGSTOP) != 0) throw std::runtime_error("SIGSTOP");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // kill can return before the process has stopped, so its state is polled.
  while (ProcessState(pid_) != 'T') {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("never stopped");
    ::usleep(100);
  }
}

HeldStill::~HeldStill() {
  ::kill(pid_, SIGCONT);
}

bool AwaitByte(int fd, std::int64_t offset, std::uint8_t value,
               std::chrono::steady_clock::time_point deadline) {
  const timespec pause{0, 20'000};
  while (std::chrono::steady_clock::now() < deadline) {
    unsigned char byte = 0;
    if (::pread(fd, &byte, 1, static_cast<off_t>(offset)) == 1 && byte == value) return true;
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace veltra::proof
