// Another node of the board: a process of its own that works on the user file while the
// program under test runs, as the board's other programs would, with descriptors and locks of
// its own. (To act at a chosen record of the pass, a test holds the test build there:
// held_build.hpp.)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace veltra::proof {

class BoardNode {
 public:
  // Starts the process, which runs `work` and ends. `work` is given a descriptor on which it
  // writes one byte once it is ready (AwaitReady returns then).
  explicit BoardNode(std::function<void(int ready)> work);
  // A node still running is killed.
  ~BoardNode();
  BoardNode(const BoardNode&) = delete;
  BoardNode& operator=(const BoardNode&) = delete;

  bool AwaitReady(std::chrono::milliseconds timeout);
  // Asks it to end (SIGTERM) and waits for it.
  void Stop();
  // Waits until it has ended by itself: its exit status, or 128 + the signal that ended it.
  int Join();

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
};

}  // namespace veltra::proof
