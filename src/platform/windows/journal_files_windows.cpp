// Reading journals and the lock that keeps a second VELTRA off a user file, over Win32. A
// journal is refused unless it is a file of a disk (a pipe or a device is not read). The lock
// is VELTRA's own empty lock file held open without sharing: while a VELTRA has it open, no
// other can open it. A file this VELTRA makes is removed when its handle closes, however the
// process ends, and nobody but its owner, the system and the administrators may open it; one
// left by a machine that went down is taken over and removed on release. A file at the path
// is never followed through a reparse point, and never written into.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <string>

#include "platform/journal_host.hpp"
#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/utf8_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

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

// Opens of a lock file: for the lock itself (no sharing but deletion, which the removal on
// close needs), and for a look at what a path names (sharing everything, reading nothing).
constexpr DWORD kLockAccess = GENERIC_READ | DELETE | READ_CONTROL;
constexpr DWORD kAnyFileNoLink = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

class WindowsLockFile : public LockFile {
 public:
  WindowsLockFile(OwnedHandle file, std::wstring path)
      : file_(std::move(file)), path_(std::move(path)) {}

  // The open without sharing is the lock: held already.
  Try TryLock() override { return {}; }

  int StillNamed(bool& named) override {
    named = false;
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!::GetFileInformationByHandle(file_.get(), &opened))
      return static_cast<int>(::GetLastError());
    OwnedHandle look(::CreateFileW(path_.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, kAnyFileNoLink, nullptr));
    if (!look) {
      DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<int>(error);
    }
    BY_HANDLE_FILE_INFORMATION at_path{};
    if (!::GetFileInformationByHandle(look.get(), &at_path))
      return static_cast<int>(::GetLastError());
    named = SameFile(opened, at_path);
    return 0;
  }

  // Marks the file for deletion, which comes when the handle closes: before the lock goes.
  int RemoveName() override {
    bool named = false;
    if (int error = StillNamed(named)) return error;
    if (!named) return 0;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      return static_cast<int>(::GetLastError());
    }
    return 0;
  }

 private:
  OwnedHandle file_;
  std::wstring path_;
};

// A security identifier of this user, or a well-known one, as bytes.
std::string TokenUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  OwnedHandle owned(token);
  char buffer[256];
  DWORD length = 0;
  if (!::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)) return {};
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  return std::string(static_cast<const char*>(sid), ::GetLengthSid(sid));
}

std::string WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  char buffer[SECURITY_MAX_SID_SIZE];
  DWORD length = sizeof buffer;
  if (!::CreateWellKnownSid(type, nullptr, buffer, &length)) return {};
  return std::string(buffer, length);
}

// The owner of an open file, or of the file at a path; empty when the system does not say.
std::string OwnerOf(HANDLE file, const std::wstring* path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result =
      path != nullptr
          ? ::GetNamedSecurityInfoW(path->c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                    &owner, nullptr, nullptr, nullptr, &descriptor)
          : ::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor);
  std::string sid;
  if (result == ERROR_SUCCESS && owner != nullptr && ::IsValidSid(owner)) {
    sid.assign(static_cast<const char*>(owner), ::GetLengthSid(owner));
  }
  if (descriptor != nullptr) ::LocalFree(descriptor);
  return sid;
}

// Why a file found at the lock's path is not one a VELTRA made, or empty when it is one.
std::string Unfit(HANDLE file, const std::string& user_file) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return "not a regular file";
  BY_HANDLE_FILE_INFORMATION found{};
  if (!::GetFileInformationByHandle(file, &found))
    return "a file whose kind the system does not tell";
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return "a symbolic link or another reparse point";
  }
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "a folder";
  if (found.nNumberOfLinks != 1) {
    return "a file with " + std::to_string(found.nNumberOfLinks) + " names (a hard link)";
  }
  std::string owner = OwnerOf(file, nullptr);
  std::wstring user_path = WideFromUtf8(user_file);
  const std::string allowed[] = {TokenUserSid(), WellKnownSid(WinBuiltinAdministratorsSid),
                                 WellKnownSid(WinLocalSystemSid), OwnerOf(nullptr, &user_path)};
  if (owner.empty() ||
      std::find(std::begin(allowed), std::end(allowed), owner) == std::end(allowed)) {
    return "a file of another user";
  }
  return {};
}

bool FolderRefuses(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_DISK_FULL ||
         error == ERROR_HANDLE_DISK_FULL || error == ERROR_FILENAME_EXCED_RANGE;
}

// Nobody but the file's owner, the system and the administrators may open it.
class OwnerOnly {
 public:
  OwnerOnly() {
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1, &descriptor_, nullptr);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
  }
  ~OwnerOnly() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  SECURITY_ATTRIBUTES* get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

OpenedLockFile OpenExistingLockFile(const std::wstring& name, const std::string& user_file) {
  OpenedLockFile opened;
  OwnedHandle file(::CreateFileW(name.c_str(), kLockAccess, FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, kAnyFileNoLink, nullptr));
  if (!file) {
    DWORD error = ::GetLastError();
    opened.error = static_cast<int>(error);
    opened.vanished = error == ERROR_FILE_NOT_FOUND;
    opened.held_by_another = error == ERROR_SHARING_VIOLATION;
    return opened;
  }
  opened.refused = Unfit(file.get(), user_file);
  if (opened.refused.empty())
    opened.file = std::make_unique<WindowsLockFile>(std::move(file), name);
  return opened;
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

OpenedLockFile HostJournal::OpenLockFile(const std::string& path, const std::string& user_file) {
  std::wstring name = WideFromUtf8(path);
  OwnerOnly owner_only;
  OwnedHandle file(::CreateFileW(name.c_str(), kLockAccess, FILE_SHARE_DELETE, owner_only.get(),
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                                 nullptr));
  if (file) {
    OpenedLockFile made;
    made.file = std::make_unique<WindowsLockFile>(std::move(file), name);
    return made;
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    return OpenExistingLockFile(name, user_file);
  }
  OpenedLockFile opened;
  opened.error = static_cast<int>(error);
  opened.folder_refuses = FolderRefuses(error);
  return opened;
}

}  // namespace veltra::platform
