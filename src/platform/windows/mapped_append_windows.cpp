// Bytes stored into a shared view are in the system's cache of the file as soon as they are
// stored, as WriteFile's are when it returns, so they stay when the process is killed; the
// view is flushed and then the file, to put them on the disk. The file is made longer a chunk
// at a time ahead of the bytes, and cut back to them when it is finished: a journal left by a
// killed run ends in zeros, which its reader takes for the end.
#include "platform/windows/mapped_append_windows.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/windows/win32_windows.hpp"

namespace veltra::platform {

namespace {

// A multiple of the system's allocation granularity (64 KiB), where views may start.
constexpr std::uint64_t kReserveChunk = 1024 * 1024;

DWORD High(std::uint64_t value) {
  return static_cast<DWORD>(value >> 32);
}
DWORD Low(std::uint64_t value) {
  return static_cast<DWORD>(value & 0xFFFFFFFFu);
}

// Views start at multiples of this.
constexpr std::uint64_t kViewAlignment = 64 * 1024;

class MappedAppendFile : public AppendFile {
 public:
  explicit MappedAppendFile(OwnedHandle file) : file_(std::move(file)) {}
  ~MappedAppendFile() override {
    if (file_) Finish();
  }

  int Room(std::size_t at_least, std::span<char>& room) override {
    if (view_ == nullptr || length_ + at_least > view_start_ + view_size_) {
      if (int error = ViewFrom(length_, at_least)) return error;
    }
    room_start_ = length_;
    const std::uint64_t from = length_ - view_start_;
    room = std::span<char>(view_ + from, static_cast<std::size_t>(view_size_ - from));
    return 0;
  }

  void Keep(std::size_t bytes) override { length_ = room_start_ + bytes; }

  // Through a view as well: a view and WriteFile are not kept coherent with each other.
  int WriteAt(std::int64_t offset, std::span<const char> bytes) override {
    const auto at = static_cast<std::uint64_t>(offset);
    if (view_ != nullptr && at >= view_start_ && at + bytes.size() <= view_start_ + view_size_) {
      std::memcpy(view_ + (at - view_start_), bytes.data(), bytes.size());
      return 0;
    }
    const std::uint64_t start = at - at % kViewAlignment;
    const auto span = static_cast<SIZE_T>(at - start + bytes.size());
    void* view = ::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, High(start), Low(start), span);
    if (view == nullptr) return static_cast<int>(::GetLastError());
    std::memcpy(static_cast<char*>(view) + (at - start), bytes.data(), bytes.size());
    int error = ::FlushViewOfFile(view, 0) ? 0 : static_cast<int>(::GetLastError());
    if (!::UnmapViewOfFile(view) && error == 0) error = static_cast<int>(::GetLastError());
    return error;
  }

  int Sync() override {
    if (view_ != nullptr && !::FlushViewOfFile(view_, 0)) return static_cast<int>(::GetLastError());
    return ::FlushFileBuffers(file_.get()) ? 0 : static_cast<int>(::GetLastError());
  }

  int Finish() override {
    if (!file_) return ERROR_INVALID_HANDLE;
    // The views go first: a mapped file cannot be made shorter.
    int error = Unmap();
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length_);
    if (!::SetFileInformationByHandle(file_.get(), FileEndOfFileInfo, &end, sizeof end) &&
        error == 0) {
      error = static_cast<int>(::GetLastError());
    }
    if (!::FlushFileBuffers(file_.get()) && error == 0) error = static_cast<int>(::GetLastError());
    DWORD closed = file_.Close();
    return error != 0 ? error : static_cast<int>(closed);
  }

 private:
  // The stored bytes stay in the cache when the view goes, and the next Sync's flush of the
  // file writes them with the rest, so a view is not flushed on its own.
  int Unmap() {
    int error = 0;
    if (view_ != nullptr && !::UnmapViewOfFile(view_)) error = static_cast<int>(::GetLastError());
    view_ = nullptr;
    if (DWORD closed = mapping_.Close(); closed != 0 && error == 0)
      error = static_cast<int>(closed);
    return error;
  }

  // Makes the file long enough for `at_least` bytes after `from` and a chunk more, and views
  // it from the last multiple of the alignment at or before `from`.
  int ViewFrom(std::uint64_t from, std::size_t at_least) {
    if (int error = Unmap()) return error;
    const std::uint64_t start = from - from % kViewAlignment;
    const std::uint64_t wanted = from - start + at_least;
    const std::uint64_t size = (wanted / kReserveChunk + 1) * kReserveChunk;
    const std::uint64_t reserved = std::max(reserved_, start + size);
    mapping_ = OwnedHandle(::CreateFileMappingW(file_.get(), nullptr, PAGE_READWRITE,
                                                High(reserved), Low(reserved), nullptr));
    if (!mapping_) return static_cast<int>(::GetLastError());
    void* view = ::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, High(start), Low(start),
                                 static_cast<SIZE_T>(size));
    if (view == nullptr) {
      int error = static_cast<int>(::GetLastError());
      mapping_.Close();
      return error;
    }
    view_ = static_cast<char*>(view);
    view_start_ = start;
    view_size_ = size;
    reserved_ = reserved;
    return 0;
  }

  OwnedHandle file_;
  OwnedHandle mapping_;
  char* view_ = nullptr;
  std::uint64_t view_start_ = 0;
  std::uint64_t view_size_ = 0;
  std::uint64_t reserved_ = 0;
  std::uint64_t room_start_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

std::unique_ptr<AppendFile> MappedAppendFileOver(OwnedHandle file) {
  return std::make_unique<MappedAppendFile>(std::move(file));
}

}  // namespace veltra::platform
