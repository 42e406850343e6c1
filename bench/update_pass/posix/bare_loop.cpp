/*
 * Times three ways through a user file: a system call per record, a shared mapping changed in
 * place, and a plain sequential read. The two updating loops take their picks from the same kind
 * of Decisions object, built from the board folder before the clock starts, and leave the file's
 * first record alone. Both end with fsync inside the timed stretch, so the seconds include the
 * commit. Failures to open, map, write or flush are thrown, and the descriptors close themselves
 * on the way out.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "bench_board.hpp"
#include "boardfiles/user_file.hpp"
#include "instruction_count.hpp"
#include "measured_loops.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::bench {

namespace {

// The descriptor closes when the returned owner goes out of scope, so callers need no cleanup on
// their throwing paths.
platform::OwnedDescriptor OpenOrThrow(const std::filesystem::path& file, int flags) {
  platform::OwnedDescriptor descriptor(::open(file.c_str(), flags | O_CLOEXEC));
  if (!descriptor) throw std::runtime_error("cannot open " + file.string());
  return descriptor;
}

double SecondsSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

// Takes no instruction count, so `instructions` keeps its default of -1, and `terminal_bytes`
// stays 0.
LoopResult RunBareLoop(const std::filesystem::path& folder, const std::filesystem::path& user_file,
                       bool second_look) {
  Decisions decisions = DecisionsOf(folder);
  platform::OwnedDescriptor file = OpenOrThrow(user_file, O_RDWR);
  std::array<char, kRecordLength> record{};
  const char replacement = static_cast<char>(kReplacement);

  LoopResult result;
  auto started = std::chrono::steady_clock::now();
  for (off_t offset = kRecordLength;; offset += kRecordLength) {
    // A short count ends the loop, so a partial record at the end of the file is never decided on
    // or written.
    if (::pread(file.get(), record.data(), record.size(), offset) != kRecordLength) break;
    if (!decisions.Picks(record.data())) continue;
    if (second_look) {
      // As the pass does before each write: the record from its protocol byte to its end read
      // again, to see that it is still whole and its byte unchanged.
      ssize_t tail = kRecordLength - kProtocolCodeOffset;
      if (::pread(file.get(), record.data() + kProtocolCodeOffset, static_cast<std::size_t>(tail),
                  offset + kProtocolCodeOffset) != tail) {
        break;
      }
    }
    // Positioned calls leave the descriptor's own offset alone, so reads and writes can alternate
    // without seeking.
    if (::pwrite(file.get(), &replacement, 1, offset + kProtocolCodeOffset) != 1) {
      throw std::runtime_error("write failed");
    }
    ++result.records_updated;
  }
  if (::fsync(file.get()) != 0) throw std::runtime_error("fsync failed");
  result.seconds = SecondsSince(started);
  return result;
}

LoopResult RunMappedLoop(const std::filesystem::path& folder,
                         const std::filesystem::path& user_file) {
  Decisions decisions = DecisionsOf(folder);
  platform::OwnedDescriptor file = OpenOrThrow(user_file, O_RDWR);
  const auto replacement = static_cast<unsigned char>(kReplacement);
  LoopResult result;
  InstructionCount counter;
  const std::int64_t at_start = counter.Read();
  auto started = std::chrono::steady_clock::now();
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw std::runtime_error("fstat failed");
  const auto size = static_cast<std::size_t>(info.st_size);
  // Windows of whole records starting on pages, as large as the program's.
  for (std::size_t start = 0; start + kRecordLength <= size; start += kMappedWindow) {
    // Rounds down to whole records. With 1024-byte records, a file of 5,000,000 bytes leaves
    // 805,696 for its second window, which maps 786 records, or 804,864 bytes. The loop condition
    // guarantees at least one record, so mmap never gets a length of zero.
    std::size_t length = std::min(kMappedWindow, size - start) / kRecordLength * kRecordLength;
    void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(),
                          static_cast<off_t>(start));
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* bytes = static_cast<char*>(mapped);
    // Only the first window holds the file's first record, so only there does the walk start one
    // record in.
    for (std::size_t at = start == 0 ? kRecordLength : 0; at < length; at += kRecordLength) {
      if (!decisions.Picks(bytes + at)) continue;
      auto* protocol = reinterpret_cast<unsigned char*>(bytes + at + kProtocolCodeOffset);
      unsigned char decided_on = *protocol;
      // If another process changed the byte after it was loaded above, the exchange fails: that
      // process's value stays and the record is not counted.
      if (std::atomic_ref<unsigned char>(*protocol).compare_exchange_strong(decided_on,
                                                                            replacement)) {
        ++result.records_updated;
      }
    }
    ::munmap(mapped, length);
  }
  // Unmapping does not wait for the changed pages to reach the disk; fsync on the still open
  // descriptor does.
  if (::fsync(file.get()) != 0) throw std::runtime_error("fsync failed");
  result.seconds = SecondsSince(started);
  const std::int64_t at_end = counter.Read();
  // Either reading may be -1, and a difference taken from one would look like a real count.
  if (at_start >= 0 && at_end >= 0) result.instructions = at_end - at_start;
  return result;
}

LoopResult RunSequentialRead(const std::filesystem::path& user_file) {
  platform::OwnedDescriptor file = OpenOrThrow(user_file, O_RDONLY);
  // As coreutils' cat reads: 128 KiB at a time into a page-aligned buffer.
  constexpr std::size_t kBuffer = 128 * 1024;
  // Memory from aligned_alloc must go back through free, hence the custom deleter. The size has to
  // be a multiple of the alignment: 131,072 is 32 times 4096.
  std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::aligned_alloc(4096, kBuffer)), &std::free);
  if (!buffer) throw std::bad_alloc();
  LoopResult result;
  auto started = std::chrono::steady_clock::now();
  // Only a return of 0, the end of the file, ends the loop; a short read just leads to another.
  for (ssize_t got; (got = ::read(file.get(), buffer.get(), kBuffer)) != 0;) {
    if (got < 0) throw std::runtime_error("read failed");
  }
  result.seconds = SecondsSince(started);
  return result;
}

}  // namespace veltra::bench
