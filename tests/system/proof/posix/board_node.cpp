/*
 * Forks a child that runs the given work and signals readiness through a pipe whose read end the
 * parent keeps. A positive pid_ means a child still to be reaped, by Join, Stop or the destructor.
 */
#include "board_node.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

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
  // A child that ends without writing closes the pipe, so read returns 0 and the answer is false
  // before the timeout.
  return ::poll(&watched, 1, static_cast<int>(timeout.count())) == 1 &&
         ::read(ready_, &byte, 1) == 1;
}

int BoardNode::Join() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Once reaped, the number may go to another process, which the destructor must not kill.
  pid_ = -1;
  // Work that threw gives 1; SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void BoardNode::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace veltra::proof
