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

class MappedAppendFile : public AppendFile {
 public:
  explicit MappedAppendFile(OwnedHandle file) : file_(std::move(file)) {}
  ~MappedAppendFile() override {
    if (file_) Finish();
  }

  int Append(std::span<const char> bytes) override {
    while (!bytes.empty()) {
      if (view_used_ == kReserveChunk || view_ == nullptr) {
        if (int error = NextView()) return error;
      }
      std::size_t room = std::min<std::size_t>(bytes.size(), kReserveChunk - view_used_);
      std::memcpy(view_ + view_used_, bytes.data(), room);
      view_used_ += room;
      length_ += room;
      bytes = bytes.subspan(room);
    }
    return 0;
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

  // Makes the file a chunk longer and views that chunk.
  int NextView() {
    if (int error = Unmap()) return error;
    const std::uint64_t start = reserved_;
    const std::uint64_t reserved = start + kReserveChunk;
    mapping_ = OwnedHandle(::CreateFileMappingW(file_.get(), nullptr, PAGE_READWRITE,
                                                High(reserved), Low(reserved), nullptr));
    if (!mapping_) return static_cast<int>(::GetLastError());
    void* view = ::MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, High(start), Low(start),
                                 static_cast<SIZE_T>(kReserveChunk));
    if (view == nullptr) {
      int error = static_cast<int>(::GetLastError());
      mapping_.Close();
      return error;
    }
    view_ = static_cast<char*>(view);
    view_used_ = 0;
    reserved_ = reserved;
    return 0;
  }

  OwnedHandle file_;
  OwnedHandle mapping_;
  char* view_ = nullptr;
  std::uint64_t view_used_ = 0;
  std::uint64_t reserved_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

std::unique_ptr<AppendFile> MappedAppendFileOver(OwnedHandle file) {
  return std::make_unique<MappedAppendFile>(std::move(file));
}

}  // namespace veltra::platform
