// Reading journals and the lock that keeps a second VELTRA off a user file, over POSIX.
// A journal is opened without blocking, so a FIFO or a device put in its place cannot hold the
// program, and is refused unless it is a regular file. The lock is an flock on VELTRA's own
// empty lock file; beside it the holder keeps a record lock of reading on the same file, which
// is what lets a second VELTRA ask (F_GETLK) which process holds it. Nothing is written into
// the file: a lock file made by anyone but a VELTRA is never used, only named.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The process a second VELTRA is to wait for: the one holding the record lock beside the
// flock, when the host tells it (not when it is this process, nor on a host whose flock and
// record locks are one lock).
std::string HolderOf(int fd) {
  struct flock asked {};
  asked.l_type = F_WRLCK;
  asked.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &asked) != 0 || asked.l_type == F_UNLCK || asked.l_pid <= 0) return {};
  return std::to_string(asked.l_pid);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class PosixLockFile : public LockFile {
 public:
  PosixLockFile(OwnedDescriptor fd, std::string path)
      : fd_(std::move(fd)), path_(std::move(path)) {}

  Try TryLock() override {
    Try tried;
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        tried.error = errno;
      } else {
        tried.held_by_another = true;
        tried.holder = HolderOf(fd_.get());
      }
      return tried;
    }
    // Only a name for the holder: the flock is the lock, so a host that refuses this changes
    // nothing but the name a second VELTRA can give.
    struct flock tag {};
    tag.l_type = F_RDLCK;
    tag.l_whence = SEEK_SET;
    ::fcntl(fd_.get(), F_SETLK, &tag);
    return tried;
  }

  int StillNamed(bool& named) override {
    named = false;
    struct stat opened {};
    struct stat at_path {};
    if (::fstat(fd_.get(), &opened) != 0) return errno;
    if (::lstat(path_.c_str(), &at_path) != 0) return errno == ENOENT ? 0 : errno;
    named = SameFile(opened, at_path);
    return 0;
  }

  int RemoveName() override {
    bool named = false;
    if (int error = StillNamed(named)) return error;
    if (named && ::unlink(path_.c_str()) != 0) return errno;
    return 0;
  }

 private:
  OwnedDescriptor fd_;
  std::string path_;
};

// Why a file found at the lock's path is not one a VELTRA made, or empty when it is one.
std::string Unfit(const struct stat& found, uid_t user_file_owner) {
  if (S_ISDIR(found.st_mode)) return "a folder";
  if (S_ISFIFO(found.st_mode)) return "a FIFO";
  if (!S_ISREG(found.st_mode)) return "not a regular file";
  if (found.st_nlink != 1) {
    return "a file with " + std::to_string(found.st_nlink) + " names (a hard link)";
  }
  uid_t owner = found.st_uid;
  if (owner != ::geteuid() && owner != 0 && owner != user_file_owner) {
    return "a file of another user (user id " + std::to_string(owner) + ")";
  }
  if ((found.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(found.st_mode & 07777));
    return std::string("a file other users can open (mode ") + mode + ")";
  }
  return {};
}

uid_t UserFileOwner(const std::string& user_file) {
  struct stat user {};
  return ::stat(user_file.c_str(), &user) == 0 ? user.st_uid : ::geteuid();
}

bool FolderRefuses(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC ||
         error == EDQUOT || error == ENAMETOOLONG;
}

// The lock file that is there, opened without following a link or waiting on a FIFO, and
// checked; refused with the reason when a VELTRA did not make it.
OpenedLockFile OpenExistingLockFile(const std::string& path, const std::string& user_file) {
  OpenedLockFile opened;
  const uid_t user_file_owner = UserFileOwner(user_file);
  // Told for what it is before it is opened, so that nothing but a regular file is ever
  // opened (a device's open may act); the descriptor's own look below closes the gap.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) {
    opened.error = errno;
    opened.vanished = errno == ENOENT;
    return opened;
  }
  opened.refused = S_ISLNK(named.st_mode) ? "a symbolic link" : Unfit(named, user_file_owner);
  if (!opened.refused.empty()) return opened;
  OwnedDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    opened.error = errno;
    opened.vanished = errno == ENOENT;
    // A BSD tells a link refused by O_NOFOLLOW by EMLINK.
    if (errno == ELOOP || errno == EMLINK) opened.refused = "a symbolic link";
    return opened;
  }
  struct stat found {};
  if (::fstat(fd.get(), &found) != 0) {
    opened.error = errno;
    return opened;
  }
  opened.refused = Unfit(found, user_file_owner);
  if (opened.refused.empty()) opened.file = std::make_unique<PosixLockFile>(std::move(fd), path);
  return opened;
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

OpenedLockFile HostJournal::OpenLockFile(const std::string& path, const std::string& user_file) {
  OwnedDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd) {
    // Whatever the folder's default rights would add: nobody else may open it.
    ::fchmod(fd.get(), 0600);
    // The superuser's lock file is the user file owner's, so that one a killed VELTRA of the
    // superuser left is the SysOp's to take over.
    struct stat user {};
    if (::geteuid() == 0 && ::stat(user_file.c_str(), &user) == 0 && user.st_uid != 0) {
      [[maybe_unused]] int given = ::fchown(fd.get(), user.st_uid, static_cast<gid_t>(-1));
    }
    OpenedLockFile made;
    made.file = std::make_unique<PosixLockFile>(std::move(fd), path);
    return made;
  }
  if (errno == EEXIST) return OpenExistingLockFile(path, user_file);
  OpenedLockFile opened;
  opened.error = errno;
  opened.folder_refuses = FolderRefuses(errno);
  return opened;
}

}  // namespace veltra::platform
