// What the journal needs from the host: where this user's journals live, what identifies a
// file, the time, and a file that takes appended bytes. One source file per host gives them.
// The calls that touch files go through JournalHost, as the DOS services go through Dos, so
// that tests can make any of them fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/environment.hpp"

namespace veltra::platform {

// The folder that holds this user's journals, made if missing; or why there is none.
struct JournalFolder {
  std::string path;     // empty when there is none
  std::string problem;  // for the operator, when there is none
};

// What tells one file from another on this host.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  bool regular = false;
  friend bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
  }
};

// Whether a host path names a folder (through links).
bool IsFolder(const std::string& host_path);
// Why the host path is not a folder the program can use, in the system's words; empty when it
// is one.
std::string FolderProblem(const std::string& host_path);

// The host path made absolute and without "." and ".." parts.
std::string AbsoluteHostPath(const std::string& host_path);

// The time now, UTC: "2026-12-23T17:05:09Z", and for a file name "20261223-170509".
struct Timestamp {
  std::string text;
  std::string compact;
};
Timestamp UtcNow();

// The path of a file named `name` in `folder`, joined with the host's own separator.
std::string PathInFolder(const std::string& folder, const std::string& name);

// The folder a host path is in ("." for a bare name).
std::string FolderOf(const std::string& host_path);

// The system's words for a host error number.
std::string HostErrorText(int error_number);

// A file written at its end, by Append or by storing straight into room the file gives.
// Appended and stored bytes are in the file (the system's cache) at once, so they survive the
// process however it ends; Sync puts them on the disk.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // 0, or the host error number; a failed append leaves the file as it was before it. Unless a
  // file does otherwise, the bytes are stored into room it gives and kept.
  virtual int Append(std::span<const char> bytes);
  // Room to store into with no call per store: at least `at_least` bytes from the end of what
  // the file keeps, each stored byte in the file at once. The room lasts until the next Room,
  // Append or Finish; the file keeps what Keep says. 0 or the host error number (the room
  // given before is then gone).
  virtual int Room(std::size_t at_least, std::span<char>& room) = 0;
  // The file keeps the first `bytes` of the room last given as its own, after what it kept
  // before that room.
  virtual void Keep(std::size_t bytes) = 0;
  // Writes `bytes` at `offset`, over bytes the file keeps, in one positioned write.
  virtual int WriteAt(std::int64_t offset, std::span<const char> bytes) = 0;
  virtual int Sync() = 0;
  // Syncs, trims whatever the file holds beyond the bytes it keeps, closes.
  virtual int Finish() = 0;
};

// A journal opened for reading: positioned reads of the bytes it held when it was opened.
class JournalSource {
 public:
  virtual ~JournalSource() = default;
  // Up to into.size() bytes from `offset` into `into`, `got` of them (fewer only at the end);
  // 0 or the host error number.
  virtual int ReadAt(std::int64_t offset, std::span<char> into, std::size_t& got) = 0;
  // The file's length when it was opened.
  virtual std::int64_t Size() const = 0;
};

// A journal file opened for reading without waiting on it: a FIFO, a device or anything but a
// regular file is refused (`not_regular`) before a byte is read.
struct OpenedJournal {
  std::unique_ptr<JournalSource> file;  // nullptr when refused or not opened
  int error = 0;                        // the host error number when it could not be opened
  bool not_regular = false;
};

// The lock that keeps a second VELTRA off a user file is VELTRA's own empty file, beside the
// user file (or in the state folder when that folder cannot take one), locked with the host's
// lock while a run may write the user file. Nothing is ever written into it: the holder is
// named by the host's lock, where the host tells it. A file found at its path is used only if
// it is what a VELTRA makes: a regular file with one name, owned by this user, the superuser or
// the user file's owner, that nobody else can open. The user file itself is never locked.
class LockFile {
 public:
  // Closing lets the lock go; the file stays unless RemoveName took it away first.
  virtual ~LockFile() = default;
  struct Try {
    int error = 0;  // the host error number when the lock could not be asked for
    bool held_by_another = false;
    std::string holder;  // the holder's process id, when the host tells it
  };
  // Takes the host's lock without waiting.
  virtual Try TryLock() = 0;
  // Whether the path it was opened by still names this file; 0 or the host error number.
  virtual int StillNamed(bool& named) = 0;
  // Removes the path's name of this file, if it still names it, while the lock is held; 0 or
  // the host error number.
  virtual int RemoveName() = 0;
};

struct OpenedLockFile {
  std::unique_ptr<LockFile> file;  // nullptr when none was opened
  int error = 0;                   // the host error number when none was opened
  // The path named nothing when it was opened (a VELTRA removed its lock file just then).
  bool vanished = false;
  // The folder cannot take a new file (no right to write it, read-only, full, the name too
  // long).
  bool folder_refuses = false;
  // Another holds it, on a host whose lock is the open itself (holder unknown).
  bool held_by_another = false;
  // The file at the path is not one a VELTRA made, in words ("a symbolic link"); it was left
  // as it was.
  std::string refused;
};

// A held lock: when it goes, its file is removed while the lock is still held, then the lock
// is let go, so that no VELTRA waits on a file that no path names.
class InstanceLock {
 public:
  InstanceLock(std::unique_ptr<LockFile> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}
  ~InstanceLock() {
    if (file_) file_->RemoveName();
  }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<LockFile> file_;
  std::string path_;
};

// The journal's calls on the host's files.
class JournalHost {
 public:
  virtual ~JournalHost() = default;
  // $XDG_STATE_HOME/veltra, else ~/.local/state/veltra (%LOCALAPPDATA%\veltra on Windows),
  // made if missing; `environment` holds "NAME=value" strings.
  virtual JournalFolder FindJournalFolder(const std::vector<std::string>& environment) = 0;
  // The same folder, never made: a run that only reads the journals sees a missing folder as
  // an empty one, and needs no right to make it.
  virtual JournalFolder LocateJournalFolder(const std::vector<std::string>& environment) = 0;
  // What the file a host path leads to is, through links; nullopt when it leads nowhere.
  virtual std::optional<FileIdentity> IdentityOf(const std::string& host_path) = 0;
  // The files in a folder whose names end in `suffix`, as full paths.
  virtual std::vector<std::string> FilesEndingIn(const std::string& folder,
                                                 const std::string& suffix) = 0;
  // Creates a new file (never one that exists), readable by its owner only. On failure
  // returns nullptr with the host error number in `error`.
  virtual std::unique_ptr<AppendFile> CreateAppendFile(const std::string& path, int& error) = 0;
  // Opens a journal for reading (OpenedJournal: never blocking, regular files only).
  virtual OpenedJournal OpenJournalFile(const std::string& path) = 0;
  // Makes the lock file at `path` (never one that exists, never through a link), or opens the
  // one there without following a link and checks that a VELTRA made it (OpenedLockFile).
  // `user_file` is the host path of the user file it keeps VELTRAs off.
  virtual OpenedLockFile OpenLockFile(const std::string& path, const std::string& user_file) = 0;
  // Removes a file; 0 or the host error number.
  virtual int RemoveFile(const std::string& path) = 0;
  // Fills `into` from the system's random source: the key a new journal names its users
  // with. 0 or the host error number.
  virtual int FillRandom(std::span<std::uint8_t> into) = 0;
  // The clock the journal's once-a-second sync goes by.
  virtual std::chrono::steady_clock::time_point SteadyNow() {
    return std::chrono::steady_clock::now();
  }
  // The wall clock a journal's age is told by (--prune --older-than).
  virtual std::chrono::system_clock::time_point SystemNow() {
    return std::chrono::system_clock::now();
  }
};

// This host's own files; the host's journal_host file defines them. It keeps no state, so
// every run may share the one instance SystemJournalHost gives.
class HostJournal final : public JournalHost {
 public:
  JournalFolder FindJournalFolder(const std::vector<std::string>& environment) override;
  JournalFolder LocateJournalFolder(const std::vector<std::string>& environment) override;
  std::optional<FileIdentity> IdentityOf(const std::string& host_path) override;
  std::vector<std::string> FilesEndingIn(const std::string& folder,
                                         const std::string& suffix) override;
  std::unique_ptr<AppendFile> CreateAppendFile(const std::string& path, int& error) override;
  OpenedJournal OpenJournalFile(const std::string& path) override;
  OpenedLockFile OpenLockFile(const std::string& path, const std::string& user_file) override;
  int RemoveFile(const std::string& path) override;
  // The host's random_source file: getrandom or getentropy, BCryptGenRandom on Windows.
  int FillRandom(std::span<std::uint8_t> into) override;
};
JournalHost& SystemJournalHost();

}  // namespace veltra::platform
