// What is found at the lock's path and is not a regular file is never opened: a FIFO's open
// would let a writer waiting on it go on, a device's open may act. inotify tells every open of
// the path, and the test reads what it told once the run has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/owned_descriptor.hpp"
#include "testkit/checks/mixed_board.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// How many opens of the path inotify told since the watch began.
int OpensTold(int watch_fd) {
  alignas(inotify_event) char events[4096];
  int opens = 0;
  for (;;) {
    ssize_t got = ::read(watch_fd, events, sizeof events);
    if (got <= 0) return opens;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_OPEN) != 0) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

TEST(LockFileOpens, AFifoOrAFolderAtTheLockPathIsNeverOpened) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    BoardRun run;
    run.Write(MixedBoard());
    const fs::path lock = run.File("ALLUSERS.DAT").string() + ".veltra-lock";
    if (fifo) {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    } else {
      fs::create_directory(lock);
    }
    platform::OwnedDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    ASSERT_GE(::inotify_add_watch(watch.get(), lock.c_str(), IN_OPEN | IN_DONT_FOLLOW), 0);
    TypeMixedSelection(run);
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(OpensTold(watch.get()), 0);
    EXPECT_TRUE(run.After() == run.before);
  }
}

}  // namespace
}  // namespace veltra::testkit
