// The journal's host services on POSIX. The journal file is written through a shared mapping
// of space reserved ahead: a stored byte is in the system's page cache at once, with no system
// call per change, and stays there if the process is killed. The space is reserved
// with posix_fallocate, so a full disk is an error of the reservation and never a fault of a
// store into the mapping.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "platform/journal_host.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::platform {

namespace {

constexpr std::size_t kReserveChunk = 256 * 1024;

std::string Variable(const std::vector<std::string>& environment, std::string_view name) {
  return EnvironmentValue(environment, name).value_or("");
}

// Makes the folder and any missing parents, the new ones private to the user.
int MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::path folder(path);
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

class MappedAppendFile : public AppendFile {
 public:
  explicit MappedAppendFile(OwnedDescriptor fd) : fd_(std::move(fd)) {}
  ~MappedAppendFile() override {
    if (fd_) Finish();
  }

  int Room(std::size_t at_least, std::span<char>& room) override {
    const auto end = static_cast<std::size_t>(length_ - window_start_);
    if (window_ == nullptr || end + at_least > window_size_) {
      if (int error = MapFrom(length_, at_least)) return error;
    }
    room_start_ = length_;
    const auto from = static_cast<std::size_t>(length_ - window_start_);
    room = std::span<char>(window_ + from, window_size_ - from);
    return 0;
  }

  void Keep(std::size_t bytes) override { length_ = room_start_ + static_cast<off_t>(bytes); }

  int WriteAt(std::int64_t offset, std::span<const char> bytes) override {
    while (!bytes.empty()) {
      ssize_t written = ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      offset += written;
    }
    return 0;
  }

  int Sync() override {
    if (window_ && ::msync(window_, window_size_, MS_SYNC) != 0) return errno;
    return ::fdatasync(fd_.get()) == 0 ? 0 : errno;
  }

  int Finish() override {
    if (!fd_) return EBADF;
    int error = Unmap();
    if (::ftruncate(fd_.get(), length_) != 0 && error == 0) error = errno;
    if (::fsync(fd_.get()) != 0 && error == 0) error = errno;
    int closed = fd_.Close();
    return error != 0 ? error : closed;
  }

 private:
  // The stored bytes stay in the page cache when the window goes, and the next Sync's
  // fdatasync writes them with the rest of the file, so a window is not synced on its own:
  // that would put the journal on the disk at every window instead of once a second.
  int Unmap() {
    if (!window_) return 0;
    int error = ::munmap(window_, window_size_) == 0 ? 0 : errno;
    window_ = nullptr;
    return error;
  }

  // Reserves the file through `at_least` bytes after `from` and a chunk's worth more, and maps
  // it from the page `from` lies in.
  int MapFrom(off_t from, std::size_t at_least) {
    if (int error = Unmap()) return error;
    const off_t start = from - from % static_cast<off_t>(kReserveChunk);
    const std::size_t wanted = static_cast<std::size_t>(from - start) + at_least;
    const std::size_t size = (wanted / kReserveChunk + 1) * kReserveChunk;
    if (int error = ::posix_fallocate(fd_.get(), start, static_cast<off_t>(size))) return error;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), start);
    if (mapped == MAP_FAILED) return errno;
    window_ = static_cast<char*>(mapped);
    window_start_ = start;
    window_size_ = size;
    return 0;
  }

  OwnedDescriptor fd_;
  char* window_ = nullptr;
  off_t window_start_ = 0;
  std::size_t window_size_ = 0;
  off_t room_start_ = 0;
  off_t length_ = 0;
};

}  // namespace

JournalFolder HostJournal::LocateJournalFolder(const std::vector<std::string>& environment) {
  std::string base = Variable(environment, "XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as the base-directory rules say.
  if (base.empty() || base.front() != '/') {
    std::string home = Variable(environment, "HOME");
    if (home.empty() || home.front() != '/') {
      return {{}, "neither XDG_STATE_HOME nor HOME names a folder for the journal"};
    }
    base = home + "/.local/state";
  }
  return {base + "/veltra", {}};
}

JournalFolder HostJournal::FindJournalFolder(const std::vector<std::string>& environment) {
  JournalFolder folder = LocateJournalFolder(environment);
  if (folder.path.empty()) return folder;
  if (int error = MakeFolders(folder.path)) {
    return {{}, "cannot make the journal folder " + folder.path + ": " + HostErrorText(error)};
  }
  return folder;
}

std::optional<FileIdentity> HostJournal::IdentityOf(const std::string& host_path) {
  struct stat status {};
  if (::stat(host_path.c_str(), &status) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  identity.size = static_cast<std::int64_t>(status.st_size);
  identity.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  identity.regular = S_ISREG(status.st_mode);
  return identity;
}

bool IsFolder(const std::string& host_path) {
  struct stat status {};
  return ::stat(host_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string FolderProblem(const std::string& host_path) {
  struct stat status {};
  if (::stat(host_path.c_str(), &status) != 0) return HostErrorText(errno);
  return S_ISDIR(status.st_mode) ? std::string() : HostErrorText(ENOTDIR);
}

std::string AbsoluteHostPath(const std::string& host_path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(host_path, error);
  if (error) return host_path;
  return absolute.lexically_normal().string();
}

Timestamp UtcNow() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  char text[32];
  char compact[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  std::strftime(compact, sizeof compact, "%Y%m%d-%H%M%S", &parts);
  return {text, compact};
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

std::string FolderOf(const std::string& host_path) {
  std::size_t separator = host_path.find_last_of("/");
  if (separator == std::string::npos) return ".";
  return separator == 0 ? host_path.substr(0, 1) : host_path.substr(0, separator);
}

std::vector<std::string> HostJournal::FilesEndingIn(const std::string& folder,
                                                    const std::string& suffix) {
  std::vector<std::string> found;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return found;
  while (dirent* entry = ::readdir(listing.get())) {
    std::string name = entry->d_name;
    if (name.size() > suffix.size() && name.ends_with(suffix))
      found.push_back(PathInFolder(folder, name));
  }
  return found;
}

std::string HostErrorText(int error_number) {
  return std::strerror(error_number);
}

std::unique_ptr<AppendFile> HostJournal::CreateAppendFile(const std::string& path, int& error) {
  OwnedDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return std::make_unique<MappedAppendFile>(std::move(fd));
}

int HostJournal::RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

JournalHost& SystemJournalHost() {
  static HostJournal host;
  return host;
}

}  // namespace veltra::platform
