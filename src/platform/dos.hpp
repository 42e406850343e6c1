// The DOS services (interrupt 21h) the program uses, as one interface. dos_posix.* gives them
// over POSIX; tests wrap it to make chosen requests fail. Every request returns a DOS error
// code: 0 for success, otherwise the code DOS would return in AX with the carry flag set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::platform {

using DosError = std::uint16_t;

namespace dos_error {
inline constexpr DosError kNone = 0;
inline constexpr DosError kInvalidFunction = 1;
inline constexpr DosError kFileNotFound = 2;
inline constexpr DosError kPathNotFound = 3;
inline constexpr DosError kTooManyOpenFiles = 4;
inline constexpr DosError kAccessDenied = 5;
inline constexpr DosError kInvalidHandle = 6;
inline constexpr DosError kInvalidAccessMode = 12;
inline constexpr DosError kInvalidDrive = 15;
inline constexpr DosError kRemoveCurrentDirectory = 16;
inline constexpr DosError kNoMoreFiles = 18;
inline constexpr DosError kWriteFault = 29;
inline constexpr DosError kReadFault = 30;
inline constexpr DosError kGeneralFailure = 31;
inline constexpr DosError kFailOnCriticalError = 83;
}  // namespace dos_error

// Device error codes that DOS passes to the critical-error handler (interrupt 24h).
namespace device_error {
inline constexpr std::uint8_t kWriteProtected = 0;
inline constexpr std::uint8_t kUnknownUnit = 1;
inline constexpr std::uint8_t kDriveNotReady = 2;
inline constexpr std::uint8_t kCrcError = 4;
inline constexpr std::uint8_t kSeekError = 6;
inline constexpr std::uint8_t kSectorNotFound = 8;
inline constexpr std::uint8_t kWriteFault = 10;
inline constexpr std::uint8_t kReadFault = 11;
inline constexpr std::uint8_t kGeneralFailure = 12;
}  // namespace device_error

// DOS file attributes.
namespace attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace attribute

// Whoever hooks interrupt 24h: told the device error code, it makes DOS fail the request,
// which then returns kFailOnCriticalError. Without a handler the platform's own critical-error
// handling ends the run with PlatformFailure (71 drive not ready, 72 any other device error).
class CriticalErrorHandler {
 public:
  virtual ~CriticalErrorHandler() = default;
  virtual void OnDeviceError(std::uint8_t device_error_code) = 0;
};

enum class SeekMethod { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// An implementation's own position in a search; each derives its kind from this.
struct FindCursor {
  virtual ~FindCursor() = default;
};

// The search state that DOS keeps in the disk transfer area between find first and next.
struct FindState {
  std::string found_name;  // name of the entry last found
  std::uint8_t found_attributes = 0;
  std::shared_ptr<FindCursor> cursor;
};

// A stretch of an open file seen in place by a pass that looks at every byte and changes a
// few: a shared mapping where the host maps files of a local disk (a store into it is a store
// into the file), else a copy read in one positioned read. `bytes` shows `size` bytes from
// `offset` of the file; `host` is the host's own record of the stretch.
struct FileWindow {
  std::uint16_t handle = 0;
  std::int64_t offset = 0;
  const char* bytes = nullptr;
  std::size_t size = 0;
  // The bytes are the file's own (a shared mapping): another process's writes show at once.
  // A copy shows the file as it was when the window opened.
  bool live = false;
  // When not null, the same bytes as `bytes`, which the pass may change in place with
  // SwapInPlace instead of asking SwapByte: a writable mapping, handed out by a DOS whose
  // SwapByte would do no more than that. `faults` then counts the pages of the window that
  // went since it opened.
  char* in_place = nullptr;
  const std::atomic<std::uint32_t>* faults = nullptr;
  std::shared_ptr<void> host;
};

// What a compare-and-swap of one byte of a window found.
enum class SwapOutcome {
  kSwapped,    // the byte held the value expected and now holds the new one
  kHeldOther,  // it held another value, left as it was
  kFaulted,    // the byte is no longer there to write (the file was cut) or the system could
               // not keep the write (no room on the disk): nothing is known to be written
};

// The byte at `byte` of a shared mapping gets `desired` only if it holds `expected` at that
// moment. Another node's write to the byte, by a write call or through a mapping of its own,
// lands either before the swap, which then fails and leaves it, or after: it is never
// overwritten. Once a page of the mapping went (`faults` counts them), a store may land in the
// zeros put in its place: that is a fault, nothing known to be written.
inline SwapOutcome SwapMappedByte(char* byte, const std::atomic<std::uint32_t>& faults,
                                  std::uint8_t expected, std::uint8_t desired) {
  const std::uint32_t faults_before = faults.load(std::memory_order_acquire);
  if (faults_before != 0) return SwapOutcome::kFaulted;
  auto held = static_cast<unsigned char>(expected);
  const bool swapped = std::atomic_ref<unsigned char>(*reinterpret_cast<unsigned char*>(byte))
                           .compare_exchange_strong(held, static_cast<unsigned char>(desired));
  if (faults.load(std::memory_order_acquire) != faults_before) return SwapOutcome::kFaulted;
  return swapped ? SwapOutcome::kSwapped : SwapOutcome::kHeldOther;
}

// SwapByte without the call, for a window with in_place bytes; `offset` is the file's.
inline SwapOutcome SwapInPlace(const FileWindow& window, std::int64_t offset, std::uint8_t expected,
                               std::uint8_t desired) {
  return SwapMappedByte(window.in_place + (offset - window.offset), *window.faults, expected,
                        desired);
}

// The host file a DOS name stands for, for what the program tells the operator after a run.
struct HostName {
  std::string path;        // empty when the DOS has no host files or the name leads nowhere
  std::string drive_root;  // the host folder taken for the name's drive, when it was inferred
};

// The host file open on a handle, as the handle itself tells it: the path the host knows it
// by (its real spelling, links resolved) and what identifies it.
struct OpenFileFacts {
  std::string path;          // empty when the host cannot tell it
  std::uint64_t device = 0;  // the volume serial number on Windows
  std::uint64_t inode = 0;   // the file index on Windows
  std::int64_t size = 0;
};

class Dos {
 public:
  virtual ~Dos() = default;

  // 30h: major and minor version.
  virtual void Version(std::uint8_t& major, std::uint8_t& minor) = 0;

  // 3Dh: open an existing file. Access in bits 0-2 of mode (0 read, 1 write, 2 both); the
  // sharing bits are accepted and have no effect on this host.
  virtual DosError Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) = 0;
  // 3Eh
  virtual DosError Close(std::uint16_t handle) = 0;
  // 3Fh and 40h: transferred receives the count moved; a read at the end of the file succeeds
  // with fewer bytes, 0 when the position is at or beyond the end.
  virtual DosError Read(std::uint16_t handle, std::span<char> buffer, std::size_t& transferred) = 0;
  virtual DosError Write(std::uint16_t handle, std::span<const char> buffer,
                         std::size_t& transferred) = 0;
  // 42h: the new position from the start of the file.
  virtual DosError Seek(std::uint16_t handle, std::int64_t offset, SeekMethod method,
                        std::int64_t& position) = 0;
  // 68h: commit the file's buffers to the disk.
  virtual DosError Commit(std::uint16_t handle) = 0;
  // 44h/00h, device information: whether the handle is on a file of a disk, rather than a
  // device, a pipe or another special file.
  virtual DosError IsDiskFile(std::uint16_t handle, bool& disk_file) = 0;
  // Whether `name` still names the file open on `handle`: not removed, not moved away, not
  // another file put in its place. A name that names nothing any more gives false, no error.
  virtual DosError NamesOpenFile(std::string_view name, std::uint16_t handle, bool& same) = 0;

  // A move to `offset` from the start of the file and a read or write there, as one request:
  // it fails as the move or the transfer would, and leaves the position after the bytes
  // moved. This default makes the two requests; a host that can transfer at a position in one
  // call does so instead, which saves a call per transfer on a file read or written piece by piece.
  virtual DosError ReadAt(std::uint16_t handle, std::int64_t offset, std::span<char> buffer,
                          std::size_t& transferred) {
    std::int64_t position = 0;
    DosError error = Seek(handle, offset, SeekMethod::kFromStart, position);
    return error != dos_error::kNone ? error : Read(handle, buffer, transferred);
  }
  virtual DosError WriteAt(std::uint16_t handle, std::int64_t offset, std::span<const char> buffer,
                           std::size_t& transferred) {
    std::int64_t position = 0;
    DosError error = Seek(handle, offset, SeekMethod::kFromStart, position);
    return error != dos_error::kNone ? error : Write(handle, buffer, transferred);
  }

  // Not DOS services: the pass's view of the user file, through this interface like every
  // other access so that tests can fail any step of it.
  //
  // Opens a window on `size` bytes from `offset`; fewer when the file ends sooner. The file
  // is never made longer by a window. This default reads a copy with ReadAt, and fails as that
  // read would; a host that maps files maps the stretch instead.
  virtual DosError OpenWindow(std::uint16_t handle, std::int64_t offset, std::size_t size,
                              FileWindow& window);
  virtual void CloseWindow(FileWindow& window) { window = FileWindow{}; }
  // Whether a look at the window's bytes since it opened met a part of the file that was no
  // longer there (the file cut meanwhile); those bytes read as zeros.
  virtual bool WindowFaulted(const FileWindow& /*window*/) { return false; }
  // Asks the host to read the window's part of the file in now, for a walk that goes through
  // it from its end down (an undo): a host's read-ahead follows only a walk upwards. Nothing to
  // do for a copy, read whole when it opened.
  virtual void ReadAhead(const FileWindow& /*window*/) {}
  // The byte at `offset` of the file (inside the window) gets `desired` only if it holds
  // `expected` at that moment; `found` is what it held. This default reads the byte again
  // and writes it with WriteAt; a write that moves nothing fails with kWriteFault.
  virtual DosError SwapByte(FileWindow& window, std::int64_t offset, std::uint8_t expected,
                            std::uint8_t desired, SwapOutcome& outcome);
  // The length of the open file now, asked of the handle (a name may lead elsewhere).
  virtual DosError FileSize(std::uint16_t handle, std::int64_t& size);

  // 4Eh and 4Fh, with DOS attribute rules and wildcards.
  virtual DosError FindFirst(std::string_view spec, std::uint8_t attributes, FindState& state) = 0;
  virtual DosError FindNext(FindState& state) = 0;

  // 19h: current drive, 0 for A. 0Eh: select a drive (0 for A).
  virtual std::uint8_t CurrentDrive() = 0;
  virtual DosError SelectDrive(std::uint8_t drive) = 0;
  // 47h: current directory of a drive (0 default, 1 A), without drive letter and leading
  // backslash; empty at the root.
  virtual DosError CurrentDirectory(std::uint8_t drive, std::string& path) = 0;
  // 3Bh, 39h, 3Ah
  virtual DosError ChangeDirectory(std::string_view path) = 0;
  virtual DosError MakeDirectory(std::string_view path) = 0;
  virtual DosError RemoveDirectory(std::string_view path) = 0;

  // The program's environment block: "NAME=value" strings in order.
  virtual std::vector<std::string> Environment() = 0;

  // 35h/25h on interrupt 24h: the handler now in force (nullptr: the platform's own, which
  // turns a device error into a run-time failure) and installing another.
  virtual CriticalErrorHandler* CriticalHandler() = 0;
  virtual void SetCriticalHandler(CriticalErrorHandler* handler) = 0;

  // Not DOS services: what the host can say about a name, about an open file and about its
  // last failure.
  virtual HostName DescribeName(std::string_view /*name*/) { return {}; }
  // What the file open on `handle` is; kInvalidFunction on a DOS without host files.
  virtual DosError DescribeOpenFile(std::uint16_t /*handle*/, OpenFileFacts& /*facts*/) {
    return dos_error::kInvalidFunction;
  }
  // The host's error number behind the last failed request, 0 when none is known.
  virtual int LastHostError() const { return 0; }
};

}  // namespace veltra::platform
