// Construction, drives and directories of the DOS services over Win32.
#include "platform/windows/dos_windows.hpp"

#include "platform/windows/dos_errors_windows.hpp"
#include "platform/windows/process_windows.hpp"
#include "platform/windows/utf8_windows.hpp"
#include "platform/windows/wide_text_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

bool IsLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Expects a character that IsLetter has accepted; the result is the key used in directories_.
char UpperLetter(wchar_t c) {
  return static_cast<char>(c >= L'a' ? c - L'a' + L'A' : c);
}

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

std::vector<std::string> DosEnvironment() {
  std::vector<std::string> environment;
  for (const std::wstring& entry : WideEnvironment()) environment.push_back(DosFromWide(entry));
  return environment;
}

// Falls back to the path as given when no full one can be had, so a path that is not empty never
// turns into an empty one.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full = FullWidePath(path);
  return full.empty() ? path : full;
}

// The first three characters stay, because "C:" without its backslash means the current directory
// of the drive, not its root: "C:\WORK\" becomes "C:\WORK", but "C:\" is kept.
std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return path;
}

bool IsDirectoryPath(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing path would
  // pass as a directory without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool DriveExists(char letter) {
  // Bit 0 of the mask is drive A, so C is looked up by shifting 2. The range test comes first to
  // keep the shift within 0-25.
  return letter >= 'A' && letter <= 'Z' && (::GetLogicalDrives() >> (letter - 'A') & 1u) != 0;
}

}  // namespace

// When the process's directory has no drive letter, as on a network share, the current drive stays
// at its default C and no directory is recorded.
DosWindows::DosWindows() : environment_(DosEnvironment()) {
  std::wstring current = FullPath(L".");
  if (current.size() >= 2 && IsLetter(current[0]) && current[1] == L':') {
    current_drive_ = UpperLetter(current[0]);
    directories_[current_drive_] = WithoutTrailingSeparator(current);
  }
}

DosWindows::DosWindows(std::vector<std::string> environment, std::string current_directory)
    : environment_(std::move(environment)) {
  std::wstring current = WithoutTrailingSeparator(FullPath(WideFromDos(current_directory)));
  if (current.size() >= 2 && IsLetter(current[0]) && current[1] == L':') {
    current_drive_ = UpperLetter(current[0]);
    directories_[current_drive_] = current;
  }
}

void DosWindows::Version(std::uint8_t& major, std::uint8_t& minor) {
  major = 5;
  minor = 0;
}

DosError DosWindows::Fail(unsigned long win32_error) {
  // Recorded before the conversion, which may raise a device error through the critical handler.
  last_host_error_ = static_cast<int>(win32_error);
  return DosErrorFromWin32(critical_handler_, win32_error);
}

// A directory looked up from Windows is not stored; a drive gets its own entry in directories_
// through a constructor or ChangeDirectory.
std::wstring DosWindows::DriveDirectory(char letter) {
  auto known = directories_.find(letter);
  if (known != directories_.end()) return known->second;
  // A drive not visited yet: Windows knows the process's directory on it ("X:" alone).
  std::wstring drive{static_cast<wchar_t>(letter), L':'};
  return WithoutTrailingSeparator(FullPath(drive));
}

// With C current and its directory C:\WORK, "A.TXT" gives C:\WORK\A.TXT, "\A.TXT" gives C:\A.TXT,
// and "D:A.TXT" is taken from the directory of D. The file need not exist.
std::wstring DosWindows::Resolve(std::string_view name) {
  std::wstring wide = WideFromDos(name);
  // A network path (\\server\share\...) is complete as it is.
  if (wide.size() >= 2 && IsSeparator(wide[0]) && IsSeparator(wide[1])) return FullPath(wide);
  char letter = current_drive_;
  if (wide.size() >= 2 && IsLetter(wide[0]) && wide[1] == L':') {
    letter = UpperLetter(wide[0]);
    wide.erase(0, 2);
  }
  std::wstring drive{static_cast<wchar_t>(letter), L':'};
  if (!wide.empty() && IsSeparator(wide.front())) return FullPath(drive + wide);
  std::wstring base = DriveDirectory(letter);
  if (wide.empty()) return base;
  // A root such as "C:\" already ends in a separator; deeper directories are kept without one.
  if (!IsSeparator(base.back())) base += L'\\';
  // GetFullPathNameW takes out "." and "..", never above the drive's root, as DOS does.
  return FullPath(base + wide);
}

HostName DosWindows::DescribeName(std::string_view name) {
  return HostName{Utf8FromWide(Resolve(name)), {}};
}

std::uint8_t DosWindows::CurrentDrive() {
  return static_cast<std::uint8_t>(current_drive_ - 'A');
}

DosError DosWindows::SelectDrive(std::uint8_t drive) {
  char letter = static_cast<char>('A' + drive);
  // Drives count from 0 here, so 0 is A and 25 is Z. A refused drive leaves the current one as it
  // was.
  if (drive > 25 || !DriveExists(letter)) return dos_error::kInvalidDrive;
  current_drive_ = letter;
  return dos_error::kNone;
}

DosError DosWindows::CurrentDirectory(std::uint8_t drive, std::string& path) {
  // Unlike SelectDrive, this counts from 1 and keeps 0 for the current drive: 3 gives 'A' + 3 - 1,
  // which is C.
  char letter = drive == 0 ? current_drive_ : static_cast<char>('A' + drive - 1);
  if (drive > 26 || !DriveExists(letter)) return dos_error::kInvalidDrive;
  std::wstring directory = DriveDirectory(letter);
  // "X:\" and what follows it; DOS leaves out both.
  path = directory.size() > 3 ? DosFromWide(std::wstring_view(directory).substr(3)) : "";
  return dos_error::kNone;
}

DosError DosWindows::ChangeDirectory(std::string_view path) {
  if (path.empty()) return dos_error::kPathNotFound;
  std::wstring target = WithoutTrailingSeparator(Resolve(path));
  // A network path resolves without a drive letter and is refused, since directories are kept by
  // letter.
  if (target.size() < 2 || !IsLetter(target[0]) || target[1] != L':' || !IsDirectoryPath(target)) {
    return dos_error::kPathNotFound;
  }
  // Only that drive's directory changes: "D:\X" given while C is current leaves C current.
  directories_[UpperLetter(target[0])] = target;
  return dos_error::kNone;
}

DosError DosWindows::MakeDirectory(std::string_view path) {
  if (path.empty()) return dos_error::kPathNotFound;
  if (::CreateDirectoryW(Resolve(path).c_str(), nullptr)) return dos_error::kNone;
  return Fail(::GetLastError());
}

DosError DosWindows::RemoveDirectory(std::string_view path) {
  if (path.empty()) return dos_error::kPathNotFound;
  std::wstring target = WithoutTrailingSeparator(Resolve(path));
  // The recorded directory of every drive is protected, not just that of the current one. The
  // comparison ignores case, and both sides have lost their trailing separators, so equal paths
  // match as text.
  for (const auto& [letter, directory] : directories_) {
    if (::CompareStringOrdinal(directory.c_str(), -1, target.c_str(), -1, TRUE) == CSTR_EQUAL) {
      return dos_error::kRemoveCurrentDirectory;
    }
  }
  if (::RemoveDirectoryW(target.c_str())) return dos_error::kNone;
  DWORD error = ::GetLastError();
  // A missing directory is reported by Windows as a missing file, for which the answer here is
  // path not found.
  return error == ERROR_FILE_NOT_FOUND ? dos_error::kPathNotFound : Fail(error);
}

}  // namespace veltra::platform
