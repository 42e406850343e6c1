// Find first and find next of the DOS services over Win32.
#include <algorithm>
#include <memory>

#include "platform/dos_names.hpp"
#include "platform/dos_search.hpp"
#include "platform/windows/dos_errors_windows.hpp"
#include "platform/windows/dos_windows.hpp"
#include "platform/windows/wide_text_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

// A search handle has to be closed with FindClose; CloseHandle does not fit it.
struct FindCloser {
  void operator()(HANDLE search) const { ::FindClose(search); }
};
using OwnedSearch = std::unique_ptr<void, FindCloser>;

// These five bits have the same values in DOS and all fit in a byte, so the cast in Describe loses
// nothing once the others are masked off.
constexpr DWORD kDosAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                    FILE_ATTRIBUTE_ARCHIVE;

FoundEntry Describe(const WIN32_FIND_DATAW& found) {
  return FoundEntry{DosFromWide(found.cFileName),
                    static_cast<std::uint8_t>(found.dwFileAttributes & kDosAttributeBits)};
}

bool IsDirectoryPath(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Reads all matches into a cursor at once, so the Win32 search is closed on return and FindNext
// continues from the state alone.
DosError DosWindows::FindFirst(std::string_view spec, std::uint8_t attributes, FindState& state) {
  if (spec.empty() || spec.back() == '\\' || spec.back() == '/' || spec.back() == ':') {
    return dos_error::kFileNotFound;
  }
  std::wstring target = Resolve(spec);
  std::size_t separator = target.find_last_of(L'\\');
  if (separator == std::wstring::npos) return dos_error::kPathNotFound;
  // A separator at index 2 is the root's own and must stay: "C:\*.TXT" gives "C:\", while
  // "C:\WORK\*.TXT" has its last one at 7 and gives "C:\WORK".
  std::wstring directory = target.substr(0, separator == 2 ? 3 : separator);
  std::string pattern = DosFromWide(std::wstring_view(target).substr(separator + 1));
  // Checked before the listing so that a missing directory is told apart from a missing file.
  if (!IsDirectoryPath(directory)) return dos_error::kPathNotFound;

  // The directory is listed whole and matched by the DOS rules: Windows' own wildcards also
  // match the short names of long ones, which DOS never saw.
  std::wstring listed =
      HasWildcards(pattern) ? directory + (separator == 2 ? L"*" : L"\\*") : target;
  WIN32_FIND_DATAW found{};
  OwnedSearch search(::FindFirstFileExW(listed.c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, 0));
  // The failure value is not null, so the owner would pass it to FindClose; releasing it prevents
  // that.
  if (search.get() == INVALID_HANDLE_VALUE) {
    search.release();
    DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? dos_error::kFileNotFound
                                                                         : Fail(error);
  }
  auto cursor = std::make_shared<SearchCursor>();
  do {
    FoundEntry entry = Describe(found);
    // In this do-while loop, continue goes to the FindNextFileW condition, so a skipped entry
    // still moves the search on.
    if (entry.name == "." || entry.name == "..") continue;
    if (!MatchesDosPattern(pattern, entry.name) || !SearchAdmits(attributes, entry.attributes)) {
      continue;
    }
    cursor->entries.push_back(std::move(entry));
  } while (::FindNextFileW(search.get(), &found));
  DWORD ended = ::GetLastError();
  // Any other error means the listing broke off, and the entries gathered so far are dropped.
  if (ended != ERROR_NO_MORE_FILES) return Fail(ended);
  // The cursor may be empty here, when nothing matched.
  return StartSearch(std::move(cursor), state);
}

DosError DosWindows::FindNext(FindState& state) {
  return ContinueSearch(state);
}

}  // namespace veltra::platform
