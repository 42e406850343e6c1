// What an open handle of the DOS services over Win32 is on: a file of a disk or not, and
// whether a name still leads to that very file.
#include <string>

#include "platform/windows/dos_windows.hpp"
#include "platform/windows/utf8_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

bool NamesNothing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_DELETE_PENDING;
}

// The path the system keeps for an open file, spelt as its folders spell it and links
// resolved, without the "\\?\" prefix (a share keeps its "\\" form); empty when it cannot
// tell.
std::string FinalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLocal = L"\\\\?\\";
  if (path.starts_with(kUnc)) {
    path = L"\\\\" + path.substr(kUnc.size());
  } else if (path.starts_with(kLocal)) {
    path = path.substr(kLocal.size());
  }
  return Utf8FromWide(path);
}

}  // namespace

DosError DosWindows::DescribeOpenFile(std::uint16_t handle, OpenFileFacts& facts) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file->handle.get(), &information)) {
    return Fail(::GetLastError());
  }
  facts.path = FinalPathOf(file->handle.get());
  facts.device = information.dwVolumeSerialNumber;
  facts.inode =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  facts.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
  return dos_error::kNone;
}

DosError DosWindows::IsDiskFile(std::uint16_t handle, bool& disk_file) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  disk_file = file->disk;
  return dos_error::kNone;
}

DosError DosWindows::SameAsKnown(const std::wstring& path, const NameCheck& known, bool& same) {
  same = false;
  // Only the file's identity is asked for, so the look disturbs no other program's use of it.
  OwnedHandle named(::CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!named) {
    DWORD error = ::GetLastError();
    return NamesNothing(error) ? dos_error::kNone : Fail(error);
  }
  BY_HANDLE_FILE_INFORMATION found{};
  if (!::GetFileInformationByHandle(named.get(), &found)) return Fail(::GetLastError());
  same = found.dwVolumeSerialNumber == known.volume && found.nFileIndexHigh == known.index_high &&
         found.nFileIndexLow == known.index_low;
  return dos_error::kNone;
}

DosError DosWindows::NamesOpenFile(std::string_view name, std::uint16_t handle, bool& same) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  same = false;
  // No name leads to the open file any more: it was deleted, or another was moved over it.
  FILE_STANDARD_INFO links{};
  if (!::GetFileInformationByHandleEx(file->handle.get(), FileStandardInfo, &links, sizeof links)) {
    return Fail(::GetLastError());
  }
  if (links.NumberOfLinks == 0 || links.DeletePending) return dos_error::kNone;
  // The name is walked again each time (in this process, no call to the system): a current
  // directory that moved makes it lead elsewhere.
  std::wstring path = Resolve(name);
  NameCheck& known = name_check_;
  if (known.handle != handle || known.path != path) {
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!::GetFileInformationByHandle(file->handle.get(), &opened)) return Fail(::GetLastError());
    known = {handle, std::move(path), opened.dwVolumeSerialNumber, opened.nFileIndexHigh,
             opened.nFileIndexLow};
  }
  DosError error = SameAsKnown(known.path, known, same);
  if (error != dos_error::kNone || !same) known = NameCheck{};
  return error;
}

}  // namespace veltra::platform
