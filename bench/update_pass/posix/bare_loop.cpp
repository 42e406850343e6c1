#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

#include "bench_board.hpp"
#include "boardfiles/user_file.hpp"
#include "measured_loops.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::bench {

namespace {

platform::OwnedDescriptor OpenOrThrow(const std::filesystem::path& file, int flags) {
  platform::OwnedDescriptor descriptor(::open(file.c_str(), flags | O_CLOEXEC));
  if (!descriptor) throw std::runtime_error("cannot open " + file.string());
  return descriptor;
}

double SecondsSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

LoopResult RunBareLoop(const std::filesystem::path& folder, const std::filesystem::path& user_file,
                       bool second_look) {
  Decisions decisions = DecisionsOf(folder);
  platform::OwnedDescriptor file = OpenOrThrow(user_file, O_RDWR);
  std::array<char, kRecordLength> record{};
  const char replacement = static_cast<char>(kReplacement);

  LoopResult result;
  auto started = std::chrono::steady_clock::now();
  for (off_t offset = kRecordLength;; offset += kRecordLength) {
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
    if (::pwrite(file.get(), &replacement, 1, offset + kProtocolCodeOffset) != 1) {
      throw std::runtime_error("write failed");
    }
    ++result.records_updated;
  }
  if (::fsync(file.get()) != 0) throw std::runtime_error("fsync failed");
  result.seconds = SecondsSince(started);
  return result;
}

LoopResult RunSequentialRead(const std::filesystem::path& user_file) {
  platform::OwnedDescriptor file = OpenOrThrow(user_file, O_RDONLY);
  // As coreutils' cat reads: 128 KiB at a time into a page-aligned buffer.
  constexpr std::size_t kBuffer = 128 * 1024;
  std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::aligned_alloc(4096, kBuffer)), &std::free);
  if (!buffer) throw std::bad_alloc();
  LoopResult result;
  auto started = std::chrono::steady_clock::now();
  for (ssize_t got; (got = ::read(file.get(), buffer.get(), kBuffer)) != 0;) {
    if (got < 0) throw std::runtime_error("read failed");
  }
  result.seconds = SecondsSince(started);
  return result;
}

}  // namespace veltra::bench
