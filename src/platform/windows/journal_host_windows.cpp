// The journal's host services on Windows. The journal file is written through a shared view
// (mapped_append_windows.cpp), which puts the bytes in the system cache as they are stored,
// so they stay when the process is killed; a flush puts them on the disk. Host paths are
// UTF-8; error numbers are Win32 error codes.
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/journal_host.hpp"
#include "platform/windows/mapped_append_windows.hpp"
#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/process_windows.hpp"
#include "platform/windows/utf8_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

// A variable that is not set and one set to nothing both come back empty, so callers test for
// emptiness alone.
std::string Variable(const std::vector<std::string>& environment, std::string_view name) {
  return EnvironmentValue(environment, name).value_or("");
}

}  // namespace

// Only builds the path and touches no disk; an empty path in the result means the second member
// holds the reason.
JournalFolder HostJournal::LocateJournalFolder(const std::vector<std::string>& environment) {
  std::string base = Variable(environment, "LOCALAPPDATA");
  if (base.empty()) {
    return {{}, "LOCALAPPDATA names no folder for the journal"};
  }
  return {PathInFolder(base, "veltra"), {}};
}

JournalFolder HostJournal::FindJournalFolder(const std::vector<std::string>& environment) {
  JournalFolder folder = LocateJournalFolder(environment);
  if (folder.path.empty()) return folder;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(WideFromUtf8(folder.path)), error);
  // Whether the folder is there now decides, not the error code, so a folder that existed before
  // counts as success.
  if (!IsFolder(folder.path)) {
    // The error code may be clear although no folder is there; the text then falls back to that of
    // ERROR_PATH_NOT_FOUND.
    return {{},
            "cannot make the journal folder " + folder.path + ": " +
                (error ? error.message() : HostErrorText(ERROR_PATH_NOT_FOUND))};
  }
  return folder;
}

// Gives nothing both when the path cannot be opened and when the system refuses the details, so
// callers cannot tell a missing file from an unreadable one.
std::optional<FileIdentity> HostJournal::IdentityOf(const std::string& host_path) {
  // Opened for no access at all: that works even on a file another program holds without
  // sharing, and tells the file's volume and index.
  OwnedHandle file(::CreateFileW(WideFromUtf8(host_path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  FileIdentity identity;
  identity.device = information.dwVolumeSerialNumber;
  // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002. The cast must come
  // before the shift, since shifting a 32-bit value by 32 is undefined.
  identity.inode =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  identity.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
  ULARGE_INTEGER written{};
  written.LowPart = information.ftLastWriteTime.dwLowDateTime;
  written.HighPart = information.ftLastWriteTime.dwHighDateTime;
  identity.modified_ns = static_cast<std::int64_t>(written.QuadPart) * 100;  // 100 ns units
  // Both tests are needed: backup semantics lets folders be opened here too, and the file type
  // rules out devices and pipes.
  identity.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                     ::GetFileType(file.get()) == FILE_TYPE_DISK;
  return identity;
}

// A path that does not exist or cannot be looked at answers false, just as a plain file does;
// FolderProblem tells these cases apart.
bool IsFolder(const std::string& host_path) {
  DWORD attributes = ::GetFileAttributesW(WideFromUtf8(host_path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An empty result means the path is a folder. Otherwise the text is the system's reason for not
// giving the attributes, or that of ERROR_DIRECTORY when something other than a folder is there.
std::string FolderProblem(const std::string& host_path) {
  DWORD attributes = ::GetFileAttributesW(WideFromUtf8(host_path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return HostErrorText(static_cast<int>(::GetLastError()));
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? std::string()
                                                      : HostErrorText(ERROR_DIRECTORY);
}

std::string AbsoluteHostPath(const std::string& host_path) {
  std::wstring full = FullWidePath(WideFromUtf8(host_path));
  // When no full path can be had, the caller gets its own path back unchanged rather than an empty
  // one.
  return full.empty() ? host_path : Utf8FromWide(full);
}

// Both texts come from one reading of the clock, so they name the same second:
// 2024-03-05T07:08:09Z and 20240305-070809. The second has no colons, which Windows file names
// cannot hold.
Timestamp UtcNow() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  char text[32];
  char compact[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  std::snprintf(compact, sizeof compact, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  return {text, compact};
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  return folder + "\\" + name;
}

// Cuts at the last separator of either kind: "logs\a.txt" gives "logs", a bare "a.txt" gives ".",
// and "\a.txt" keeps its separator, since an empty string would name no folder.
std::string FolderOf(const std::string& host_path) {
  std::size_t separator = host_path.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  return separator == 0 ? host_path.substr(0, 1) : host_path.substr(0, separator);
}

// Looks in the folder itself, not below it, and gives full paths in the order the file system
// lists them. A folder that cannot be searched gives an empty list, as one without matches does.
std::vector<std::string> HostJournal::FilesEndingIn(const std::string& folder,
                                                    const std::string& suffix) {
  std::vector<std::string> found;
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileW(WideFromUtf8(folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  // FindFirstFileW has already filled in the first entry, so the body must run before the next one
  // is asked for.
  do {
    std::string name = Utf8FromWide(entry.cFileName);
    // The name must be longer than the suffix, and case counts: for ".log", "a.log" is taken,
    // while ".log" and "a.LOG" are not.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name.size() > suffix.size() &&
        name.ends_with(suffix)) {
      found.push_back(PathInFolder(folder, name));
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

std::string HostErrorText(int error_number) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own buffer in text,
  // hence the cast, and that buffer must go back through LocalFree. Inserts are ignored because no
  // arguments are passed for them.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "Windows error " + std::to_string(error_number);
  std::string message = Utf8FromWide(std::wstring_view(text, length));
  ::LocalFree(text);
  // System messages end in a full stop and a line break; without them the text fits inside a
  // longer sentence: "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// CREATE_NEW makes an existing file an error, so an earlier journal is never overwritten. While
// the handle is open, others may read the file but not write or delete it.
std::unique_ptr<AppendFile> HostJournal::CreateAppendFile(const std::string& path, int& error) {
  // Private to the user as every file in the user's own LOCALAPPDATA is. A view of the file
  // needs it open for reading too.
  OwnedHandle file(::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
  if (!file) {
    error = static_cast<int>(::GetLastError());
    return nullptr;
  }
  error = 0;
  return MappedAppendFileOver(std::move(file));
}

int HostJournal::RemoveFile(const std::string& path) {
  return ::DeleteFileW(WideFromUtf8(path).c_str()) ? 0 : static_cast<int>(::GetLastError());
}

// Built on the first call and kept until the process ends; callers share this one host and must
// not delete it.
JournalHost& SystemJournalHost() {
  static HostJournal host;
  return host;
}

}  // namespace veltra::platform
