// File handles of the DOS services over Win32: open, close, read, write, seek and commit.
#include <algorithm>
#include <limits>
#include <optional>

#include "platform/windows/dos_errors_windows.hpp"
#include "platform/windows/dos_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

struct OpenRequest {
  DWORD access;
  DWORD sharing;
};

// DOS sharing modes become the Win32 sharing that leaves other programs the same rights; the
// compatibility mode lets other processes read and write the file, as DOS let them.
std::optional<OpenRequest> RequestOfMode(std::uint8_t mode) {
  std::optional<DosOpenMode> open_mode = DecodeOpenMode(mode);
  if (!open_mode) return std::nullopt;
  constexpr DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  constexpr DWORD kSharing[] = {
      FILE_SHARE_READ | FILE_SHARE_WRITE,  // compatibility
      0,                                   // deny all
      FILE_SHARE_READ,                     // deny write
      FILE_SHARE_WRITE,                    // deny read
      FILE_SHARE_READ | FILE_SHARE_WRITE,  // deny none
  };
  return OpenRequest{kAccess[static_cast<int>(open_mode->access)],
                     kSharing[static_cast<int>(open_mode->sharing)]};
}

bool HasFileName(std::string_view name) {
  return !name.empty() && name.back() != '\\' && name.back() != '/' && name.back() != ':';
}

// The write that a full disk cuts short: DOS answers with the bytes written so far.
bool IsDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

constexpr std::size_t kLargestCall = std::size_t{1} << 30;

// Puts the handle's own pointer at the kept position, for the transfer that follows. A
// transfer given its position in an OVERLAPPED would make one call instead of two, but under
// Wine that call is a round trip to the wine server (about 50 µs) where the move and a plain
// transfer take under a microsecond each; on Windows both ways are cheap.
bool MoveTo(HANDLE host, std::int64_t position) {
  LARGE_INTEGER distance{};
  distance.QuadPart = position;
  return ::SetFilePointerEx(host, distance, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

DosWindows::OpenFile* DosWindows::Find(std::uint16_t handle) {
  return files_.Find(handle);
}

DosError DosWindows::Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) {
  std::optional<OpenRequest> request = RequestOfMode(mode);
  if (!request) return dos_error::kInvalidAccessMode;
  if (!HasFileName(name)) return dos_error::kFileNotFound;
  last_host_error_ = 0;
  std::wstring path = Resolve(name);
  // Windows refuses to write a read-only file, but Wine lets root do it; DOS never does.
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if ((request->access & GENERIC_WRITE) != 0 && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    last_host_error_ = ERROR_ACCESS_DENIED;  // the reason, for the summary
    return dos_error::kAccessDenied;
  }
  OwnedHandle opened(::CreateFileW(path.c_str(), request->access, request->sharing, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened) return Fail(::GetLastError());
  // What was opened decides how it is read: a disk file by position, anything else in turn.
  bool disk = ::GetFileType(opened.get()) == FILE_TYPE_DISK;
  bool writable = (request->access & GENERIC_WRITE) != 0;
  std::optional<std::uint16_t> free = files_.Add(OpenFile{std::move(opened), disk, 0, writable});
  if (!free) return dos_error::kTooManyOpenFiles;
  handle = *free;
  return dos_error::kNone;
}

DosError DosWindows::Close(std::uint16_t handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  DWORD error = file->handle.Close();
  *file = OpenFile{};
  if (name_check_.handle == handle) name_check_ = NameCheck{};
  return error == 0 ? dos_error::kNone : Fail(error);
}

namespace {

// Moves a whole buffer in as many calls as it takes: `call(data, size, count)` is one ReadFile
// or WriteFile at the handle's pointer, put at the kept position first for a disk file (a
// device or pipe moves by its own). A call that ends early (the end of the file, a full disk)
// ends the move with what was done, which DOS reports as a short count; gives the Win32 error
// of a call that failed otherwise.
template <typename Data, typename Call, typename EndsEarly>
std::optional<DWORD> MoveWhole(HANDLE host, std::span<Data> buffer, std::int64_t& position,
                               bool disk, std::size_t& transferred, Call call,
                               EndsEarly ends_early) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    DWORD asked = static_cast<DWORD>(std::min(buffer.size() - done, kLargestCall));
    DWORD count = 0;
    if (disk && !MoveTo(host, position)) return ::GetLastError();
    if (!call(buffer.data() + done, asked, &count)) {
      DWORD error = ::GetLastError();
      if (ends_early(error)) break;
      return error;
    }
    if (count == 0) break;
    done += count;
    position += count;
  }
  transferred = done;
  return std::nullopt;
}

}  // namespace

DosError DosWindows::Read(std::uint16_t handle, std::span<char> buffer, std::size_t& transferred) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  HANDLE host = file->handle.get();
  last_host_error_ = 0;
  auto failed = MoveWhole(
      host, buffer, file->at, file->disk, transferred,
      [host](char* data, DWORD size, DWORD* count) {
        return ::ReadFile(host, data, size, count, nullptr);
      },
      // A read at or past the end of a file reads nothing; a pipe whose writer went says so.
      [](DWORD error) { return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE; });
  return failed ? Fail(*failed) : dos_error::kNone;
}

DosError DosWindows::Write(std::uint16_t handle, std::span<const char> buffer,
                           std::size_t& transferred) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  HANDLE host = file->handle.get();
  last_host_error_ = 0;
  auto failed = MoveWhole(
      host, buffer, file->at, file->disk, transferred,
      [host](const char* data, DWORD size, DWORD* count) {
        return ::WriteFile(host, data, size, count, nullptr);
      },
      // DOS reports the short count; the reason stays for the summary.
      [this](DWORD error) {
        if (!IsDiskFull(error)) return false;
        last_host_error_ = static_cast<int>(error);
        return true;
      });
  return failed ? Fail(*failed) : dos_error::kNone;
}

DosError DosWindows::Seek(std::uint16_t handle, std::int64_t offset, SeekMethod method,
                          std::int64_t& position) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  if (!file->disk) {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER moved{};
    DWORD how = method == SeekMethod::kFromStart     ? FILE_BEGIN
                : method == SeekMethod::kFromCurrent ? FILE_CURRENT
                                                     : FILE_END;
    if (!::SetFilePointerEx(file->handle.get(), distance, &moved, how)) {
      return Fail(::GetLastError());
    }
    position = moved.QuadPart;
    return dos_error::kNone;
  }
  // Reads and writes of a disk file go by the kept position alone, so a seek only moves it.
  std::int64_t base = 0;
  if (method == SeekMethod::kFromCurrent) base = file->at;
  if (method == SeekMethod::kFromEnd) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file->handle.get(), &size)) return Fail(::GetLastError());
    base = size.QuadPart;
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    return Fail(ERROR_NEGATIVE_SEEK);
  }
  file->at = target;
  position = target;
  return dos_error::kNone;
}

DosError DosWindows::Commit(std::uint16_t handle) {
  OpenFile* file = Find(handle);
  if (file == nullptr) return dos_error::kInvalidHandle;
  // A device or pipe has nothing to commit, nor has a file opened for reading only (Windows
  // refuses to flush a handle without write access).
  if (!file->disk || !file->writable || ::FlushFileBuffers(file->handle.get())) {
    return dos_error::kNone;
  }
  return Fail(::GetLastError());
}

}  // namespace veltra::platform
