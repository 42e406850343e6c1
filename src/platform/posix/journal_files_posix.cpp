// Reading journals and the lock that keeps a second VELTRA off a user file, over POSIX.
// A journal is opened without blocking, so a FIFO or a device put in its place cannot hold the
// program, and is refused unless it is a regular file. The lock is an flock on a file in /tmp,
// where every user's VELTRA looks; the file holds the holder's process id, so that a second
// VELTRA can say which process to wait for.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/journal_host.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::platform {

namespace {

class DescriptorSource : public JournalSource {
 public:
  DescriptorSource(OwnedDescriptor fd, std::int64_t size) : fd_(std::move(fd)), size_(size) {}

  int ReadAt(std::int64_t offset, std::span<char> into, std::size_t& got) override {
    got = 0;
    while (got < into.size() && offset + static_cast<std::int64_t>(got) < size_) {
      ssize_t n = ::pread(fd_.get(), into.data() + got, into.size() - got,
                          static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return 0;
  }
  std::int64_t Size() const override { return size_; }

 private:
  OwnedDescriptor fd_;
  std::int64_t size_;
};

class FlockLock : public InstanceLock {
 public:
  explicit FlockLock(OwnedDescriptor fd) : fd_(std::move(fd)) {}
  // Closing the descriptor lets the lock go; the file stays for the next VELTRA.

 private:
  OwnedDescriptor fd_;
};

// The process id a lock file holds, as text; empty when it holds none.
std::string HolderOf(int fd) {
  char text[24] = {};
  ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string holder;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) holder += text[i];
  return holder;
}

// The lock file, made if missing, writable by every user (the lock is for all of them); never
// followed through a link, which another user could have put in /tmp in its place.
OwnedDescriptor OpenLockFile(const std::string& path, int& error) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  OwnedDescriptor fd(::open(path.c_str(), O_RDWR | kFlags));
  if (!fd && errno == EACCES) fd = OwnedDescriptor(::open(path.c_str(), O_RDONLY | kFlags));
  if (!fd && errno == ENOENT) {
    fd = OwnedDescriptor(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd) ::fchmod(fd.get(), 0666);
    // Another VELTRA made it at this moment: open the one it made.
    if (!fd && errno == EEXIST) return OpenLockFile(path, error);
  }
  if (!fd) {
    error = errno;
    return fd;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    error = EINVAL;
    return OwnedDescriptor();
  }
  return fd;
}

}  // namespace

OpenedJournal HostJournal::OpenJournalFile(const std::string& path) {
  OpenedJournal opened;
  OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    opened.error = errno;
    return opened;
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    opened.error = errno;
    return opened;
  }
  if (!S_ISREG(status.st_mode)) {
    opened.not_regular = true;
    return opened;
  }
  opened.file =
      std::make_unique<DescriptorSource>(std::move(fd), static_cast<std::int64_t>(status.st_size));
  return opened;
}

LockAttempt HostJournal::LockUserFile(std::uint64_t device, std::uint64_t inode) {
  LockAttempt attempt;
  attempt.lock_file =
      "/tmp/veltra-" + std::to_string(device) + "-" + std::to_string(inode) + ".lock";
  OwnedDescriptor fd = OpenLockFile(attempt.lock_file, attempt.error);
  if (!fd) return attempt;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      attempt.error = errno;
      return attempt;
    }
    attempt.holder = HolderOf(fd.get());
    if (attempt.holder.empty()) attempt.holder = "unknown";
    return attempt;
  }
  // The id padded to one width, so that it replaces the last holder's without a moment of an
  // empty file. A lock file another user made may not take it; the lock holds all the same.
  std::string pid = std::to_string(::getpid());
  pid.resize(20, ' ');
  pid += '\n';
  [[maybe_unused]] ssize_t written = ::pwrite(fd.get(), pid.data(), pid.size(), 0);
  attempt.lock = std::make_unique<FlockLock>(std::move(fd));
  return attempt;
}

}  // namespace veltra::platform
