// Another node of the board: a process of its own that works on the user file while the
// program under test runs, as the board's other programs would, with descriptors and locks of
// its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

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
  // Its exit status once it has ended by itself; nothing when it still runs after the timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Asks it to end (SIGTERM) and waits for it.
  void Stop();

 private:
  pid_t pid_ = -1;
  int ready_ = -1;
};

// For a node's work: the program under test held still (SIGSTOP, and waited for until it has
// stopped) for as long as the object lives, then let go on (SIGCONT). A fault made meanwhile
// lies where the node chose, however busy the machine is.
class HeldStill {
 public:
  explicit HeldStill(pid_t pid);
  ~HeldStill();
  HeldStill(const HeldStill&) = delete;
  HeldStill& operator=(const HeldStill&) = delete;

 private:
  pid_t pid_;
};

// For a node's work: polls the byte at `offset` of the file until it holds `value`; false when
// the deadline passes first.
bool AwaitByte(int fd, std::int64_t offset, std::uint8_t value,
               std::chrono::steady_clock::time_point deadline);

}  // namespace veltra::proof
