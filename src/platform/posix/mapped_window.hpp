// A stretch of a file mapped shared, watched for pages that vanish under it. A page of a
// shared mapping can go while it is mapped: another process cuts the file, or the system finds
// no room on the disk for a page written into a hole. The access then raises SIGBUS. While a
// stretch is mapped here, a SIGBUS inside it puts a page of zeros in place of the one that
// went and counts the fault, so the access completes and the program can look at the file
// again and say what happened; a SIGBUS anywhere else takes the disposition it had before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace veltra::platform {

class MappedWindow {
 public:
  // Maps `size` bytes of the file open on `fd` from `offset` (any offset), for writing too
  // when the descriptor was opened so. nullptr with the errno when that fails.
  static std::unique_ptr<MappedWindow> Map(int fd, std::int64_t offset, std::size_t size,
                                           int& error);
  ~MappedWindow();
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;

  char* bytes() const { return bytes_; }
  // Asks the system to read the whole stretch in now, in order (MADV_WILLNEED).
  void ReadAhead() const;
  bool writable() const { return writable_; }
  // Faults caught in the stretch since it was mapped.
  std::uint32_t faults() const { return faults_->load(std::memory_order_acquire); }
  // Where they are counted, for a look without a call.
  const std::atomic<std::uint32_t>* fault_count() const { return faults_; }

 private:
  MappedWindow(void* mapping, std::size_t mapped, char* bytes, bool writable,
               const std::atomic<std::uint32_t>* faults)
      : mapping_(mapping), mapped_(mapped), bytes_(bytes), writable_(writable), faults_(faults) {}

  void* mapping_;
  std::size_t mapped_;
  char* bytes_;
  bool writable_;
  // Where the fault handler counts the faults in the stretch.
  const std::atomic<std::uint32_t>* faults_;
};

}  // namespace veltra::platform
