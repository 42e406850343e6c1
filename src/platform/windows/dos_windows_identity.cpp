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

// The path the system keeps for an open file, as GetFinalPathNameByHandleW gives it (volume
// and all); empty when it cannot tell.
std::wstring SystemPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// The same path spelt as its folders spell it and links resolved, without the "\\?\" prefix
// (a share keeps its "\\" form), in UTF-8.
std::string FinalPathOf(HANDLE file) {
  std::wstring path = SystemPathOf(file);
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLocal = L"\\\\?\\";
  if (path.starts_with(kUnc)) {
    path = L"\\\\" + path.substr(kUnc.size());
  } else if (path.starts_with(kLocal)) {
    path = path.substr(kLocal.size());
  }
  return Utf8FromWide(path);
}

// The file's number on its volume (FILE_INTERNAL_INFORMATION), asked of the file system alone:
// the Win32 calls that give it also ask the volume's serial number. False when the system
// cannot tell.
bool FileNumberOf(HANDLE file, std::uint64_t& number) {
  using QueryInformationFile = LONG(WINAPI*)(HANDLE, void*, void*, ULONG, int);
  constexpr int kFileInternalInformation = 6;
  static const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  if (query == nullptr) return false;
  struct {
    void* pointer;
    ULONG_PTR information;
  } status_block{};
  LARGE_INTEGER index{};
  if (query(file, &status_block, &index, sizeof index, kFileInternalInformation) < 0) return false;
  number = static_cast<std::uint64_t>(index.QuadPart);
  return true;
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

DosError DosWindows::KnowOpenFile(std::uint16_t handle, void* file, std::wstring path,
                                  NameCheck& known) {
  known = NameCheck{handle, std::move(path)};
  known.final_path = SystemPathOf(file);
  known.by_number = !known.final_path.empty() && FileNumberOf(file, known.number);
  if (known.by_number) return dos_error::kNone;
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(file, &opened)) return Fail(::GetLastError());
  known.volume = opened.dwVolumeSerialNumber;
  known.index_high = opened.nFileIndexHigh;
  known.index_low = opened.nFileIndexLow;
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
  // A number is unique on one volume only: the path kept for the file names its volume. (The
  // open file's own path is not asked again: under Wine it stays the name it was opened by
  // even once another file was moved there.)
  if (known.by_number) {
    // A file whose number the system cannot tell is on another file system: another file.
    std::uint64_t number = 0;
    same = FileNumberOf(named.get(), number) && number == known.number &&
           SystemPathOf(named.get()) == known.final_path;
    return dos_error::kNone;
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
    DosError error = KnowOpenFile(handle, file->handle.get(), std::move(path), known);
    if (error != dos_error::kNone) {
      known = NameCheck{};
      return error;
    }
  }
  DosError error = SameAsKnown(known.path, known, same);
  if (error != dos_error::kNone || !same) known = NameCheck{};
  return error;
}

}  // namespace veltra::platform
