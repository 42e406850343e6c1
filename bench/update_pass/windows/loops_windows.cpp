// The measured loops on Windows: the program's update pass on the DOS services over Win32,
// and the bare loop of the same ReadFile and WriteFile calls.
#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "bench_board.hpp"
#include "boardfiles/user_file.hpp"
#include "measured_loops.hpp"
#include "platform/batch_host.hpp"
#include "platform/windows/dos_windows.hpp"
#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/win32_windows.hpp"
#include "timed_pass.hpp"

namespace veltra::bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point started) {
  return std::chrono::duration<double>(Clock::now() - started).count();
}

platform::OwnedHandle OpenOrThrow(const std::filesystem::path& file, DWORD access) {
  platform::OwnedHandle handle(::CreateFileW(file.wstring().c_str(), access,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) throw std::runtime_error("cannot open " + file.string());
  return handle;
}

// A transfer at `offset`, the handle's pointer moved there first: as the DOS services over
// Win32 transfer, the quicker way under Wine (a transfer given an OVERLAPPED position is a
// round trip to the wine server there).
bool ReadAt(HANDLE file, std::int64_t offset, char* into, DWORD size, DWORD& got) {
  LARGE_INTEGER at{};
  at.QuadPart = offset;
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
         ::ReadFile(file, into, size, &got, nullptr);
}
bool WriteAt(HANDLE file, std::int64_t offset, const char* from, DWORD size, DWORD& written) {
  LARGE_INTEGER at{};
  at.QuadPart = offset;
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
         ::WriteFile(file, from, size, &written, nullptr);
}

}  // namespace

LoopResult RunProgramPass(const std::filesystem::path& folder, bool journal, bool /*batch*/) {
  // The batch host always: nothing is drawn, so the figures leave the console out, on both
  // sides.
  std::unique_ptr<platform::Host> host = platform::OpenBatchHost();
  platform::Machine machine(*host);
  CommitClockDos<platform::DosWindows> dos(folder);
  Program program(machine, dos);
  ReadyForPass(program, folder, journal);
  return TimePass(program, dos.committed_at);
}

LoopResult RunBareLoop(const std::filesystem::path& folder, const std::filesystem::path& user_file,
                       bool second_look) {
  Decisions decisions = DecisionsOf(folder);
  platform::OwnedHandle file = OpenOrThrow(user_file, GENERIC_READ | GENERIC_WRITE);
  std::array<char, kRecordLength> record{};
  const char replacement = static_cast<char>(kReplacement);

  LoopResult result;
  Clock::time_point started = Clock::now();
  for (std::int64_t offset = kRecordLength;; offset += kRecordLength) {
    DWORD got = 0;
    if (!ReadAt(file.get(), offset, record.data(), kRecordLength, got) || got != kRecordLength) {
      break;
    }
    if (!decisions.Picks(record.data())) continue;
    if (second_look) {
      // As the pass does before each write: the record from its protocol byte to its end read
      // again, to see that it is still whole and its byte unchanged.
      DWORD tail = kRecordLength - kProtocolCodeOffset;
      if (!ReadAt(file.get(), offset + kProtocolCodeOffset, record.data() + kProtocolCodeOffset,
                  tail, got) ||
          got != tail) {
        break;
      }
    }
    DWORD written = 0;
    if (!WriteAt(file.get(), offset + kProtocolCodeOffset, &replacement, 1, written) ||
        written != 1) {
      throw std::runtime_error("write failed");
    }
    ++result.records_updated;
  }
  if (!::FlushFileBuffers(file.get())) throw std::runtime_error("FlushFileBuffers failed");
  result.seconds = SecondsSince(started);
  return result;
}

LoopResult RunSequentialRead(const std::filesystem::path& user_file) {
  platform::OwnedHandle file = OpenOrThrow(user_file, GENERIC_READ);
  constexpr std::size_t kBuffer = 128 * 1024;
  auto buffer = std::make_unique<char[]>(kBuffer);
  LoopResult result;
  Clock::time_point started = Clock::now();
  for (DWORD got = 1; got != 0;) {
    if (!::ReadFile(file.get(), buffer.get(), kBuffer, &got, nullptr)) {
      throw std::runtime_error("read failed");
    }
  }
  result.seconds = SecondsSince(started);
  return result;
}

}  // namespace veltra::bench
