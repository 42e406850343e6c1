// Reading journals and the lock that keeps a second VELTRA off a user file, over Win32. A
// journal is refused unless it is a file of a disk (a pipe or a device is not read). The lock
// is a byte-range lock on a file in the machine's ProgramData folder (the user's temporary
// folder when there is none); the file's first bytes, outside the locked range, hold the
// holder's process id so that a second VELTRA can name it.
#include <algorithm>
#include <string>

#include "platform/journal_host.hpp"
#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/utf8_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

// The byte locked: far beyond the process id at the start.
constexpr DWORD kLockedByte = 1024;

class HandleSource : public JournalSource {
 public:
  HandleSource(OwnedHandle file, std::int64_t size) : file_(std::move(file)), size_(size) {}

  int ReadAt(std::int64_t offset, std::span<char> into, std::size_t& got) override {
    got = 0;
    while (got < into.size() && offset + static_cast<std::int64_t>(got) < size_) {
      OVERLAPPED at{};
      auto from = static_cast<std::uint64_t>(offset) + got;
      at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      DWORD read = 0;
      DWORD asked = static_cast<DWORD>(std::min<std::size_t>(into.size() - got, 1u << 30));
      if (!::ReadFile(file_.get(), into.data() + got, asked, &read, &at)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        return static_cast<int>(error);
      }
      if (read == 0) break;
      got += read;
    }
    return 0;
  }
  std::int64_t Size() const override { return size_; }

 private:
  OwnedHandle file_;
  std::int64_t size_;
};

class RangeLock : public InstanceLock {
 public:
  explicit RangeLock(OwnedHandle file) : file_(std::move(file)) {}
  ~RangeLock() override {
    OVERLAPPED at{};
    at.Offset = kLockedByte;
    ::UnlockFileEx(file_.get(), 0, 1, 0, &at);
  }

 private:
  OwnedHandle file_;
};

std::string LockFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  DWORD length = ::GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wstring path = std::wstring(folder) + L"\\veltra";
    ::CreateDirectoryW(path.c_str(), nullptr);
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Utf8FromWide(path);
    }
  }
  length = ::GetTempPathW(MAX_PATH, folder);
  std::string temporary = Utf8FromWide(std::wstring(folder, length));
  while (!temporary.empty() && (temporary.back() == '\\' || temporary.back() == '/')) {
    temporary.pop_back();
  }
  return temporary;
}

std::string HolderOf(HANDLE file) {
  char text[24] = {};
  DWORD read = 0;
  OVERLAPPED at{};
  if (!::ReadFile(file, text, sizeof text - 1, &read, &at)) return {};
  std::string holder;
  for (DWORD i = 0; i < read && text[i] >= '0' && text[i] <= '9'; ++i) holder += text[i];
  return holder;
}

}  // namespace

OpenedJournal HostJournal::OpenJournalFile(const std::string& path) {
  OpenedJournal opened;
  OwnedHandle file(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    opened.error = static_cast<int>(::GetLastError());
    return opened;
  }
  LARGE_INTEGER size{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    opened.not_regular = true;
    return opened;
  }
  if (!::GetFileSizeEx(file.get(), &size)) {
    opened.error = static_cast<int>(::GetLastError());
    return opened;
  }
  opened.file = std::make_unique<HandleSource>(std::move(file), size.QuadPart);
  return opened;
}

LockAttempt HostJournal::LockUserFile(std::uint64_t device, std::uint64_t inode) {
  LockAttempt attempt;
  attempt.lock_file =
      LockFolder() + "\\veltra-" + std::to_string(device) + "-" + std::to_string(inode) + ".lock";
  std::wstring name = WideFromUtf8(attempt.lock_file);
  OwnedHandle file(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  // Another user's lock file may be ours to read only: the lock holds all the same.
  if (!file && ::GetLastError() == ERROR_ACCESS_DENIED) {
    file = OwnedHandle(::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file) {
    attempt.error = static_cast<int>(::GetLastError());
    return attempt;
  }
  OVERLAPPED at{};
  at.Offset = kLockedByte;
  if (!::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at)) {
    DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      attempt.error = static_cast<int>(error);
      return attempt;
    }
    attempt.holder = HolderOf(file.get());
    if (attempt.holder.empty()) attempt.holder = "unknown";
    return attempt;
  }
  std::string pid = std::to_string(::GetCurrentProcessId());
  pid.resize(20, ' ');
  pid += "\r\n";
  DWORD written = 0;
  OVERLAPPED start{};
  ::WriteFile(file.get(), pid.data(), static_cast<DWORD>(pid.size()), &written, &start);
  attempt.lock = std::make_unique<RangeLock>(std::move(file));
  return attempt;
}

}  // namespace veltra::platform
