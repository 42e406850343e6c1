// The SIGBUS handler of mapped windows and the one process-wide state it reaches: the stretches
// mapped now, each with its count of faults. The handler only reads the table and bumps a
// count, so it needs no lock; a stretch is taken out of the table before it is unmapped.
#include "platform/posix/mapped_window.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace veltra::platform {

namespace {

struct WatchedStretch {
  std::atomic<std::uintptr_t> first{0};
  std::atomic<std::uintptr_t> end{0};  // 0: the slot is free
  std::atomic<std::uint32_t> faults{0};
};

constexpr std::size_t kSlots = 8;

// The state the handler reaches, and nothing else is process-wide.
struct FaultWatch {
  std::array<WatchedStretch, kSlots> stretches;
  std::atomic<std::uintptr_t> page_size{0};
  struct sigaction previous {};
  std::once_flag installed;
  std::mutex taking;  // slots are taken and given back outside the handler only
};

FaultWatch& Watch() {
  static FaultWatch watch;
  return watch;
}

void OnBusError(int signal_number, siginfo_t* info, void* /*context*/) {
  FaultWatch& watch = Watch();
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t page_size = watch.page_size.load(std::memory_order_relaxed);
  for (WatchedStretch& stretch : watch.stretches) {
    std::uintptr_t end = stretch.end.load(std::memory_order_acquire);
    if (end == 0 || address < stretch.first.load(std::memory_order_relaxed) || address >= end) {
      continue;
    }
    // Zeros in place of the page that went: the access that faulted now completes on them.
    void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
    if (::mmap(page, page_size, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1,
               0) != MAP_FAILED) {
      stretch.faults.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    break;
  }
  // Not a page of a window: the fault is the program's own, and takes its old course when the
  // access is made again on return; a signal sent by a process is sent again.
  ::sigaction(signal_number, &watch.previous, nullptr);
  if (info->si_code <= 0) ::raise(signal_number);
}

void InstallHandler() {
  FaultWatch& watch = Watch();
  watch.page_size.store(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &watch.previous);
}

WatchedStretch* TakeSlot(std::uintptr_t first, std::uintptr_t end) {
  FaultWatch& watch = Watch();
  std::lock_guard<std::mutex> lock(watch.taking);
  for (WatchedStretch& stretch : watch.stretches) {
    if (stretch.end.load(std::memory_order_relaxed) != 0) continue;
    stretch.faults.store(0, std::memory_order_relaxed);
    stretch.first.store(first, std::memory_order_relaxed);
    stretch.end.store(end, std::memory_order_release);
    return &stretch;
  }
  return nullptr;
}

// Gives the slot of the stretch whose faults are counted at `faults` back.
void GiveSlot(const std::atomic<std::uint32_t>* faults) {
  FaultWatch& watch = Watch();
  std::lock_guard<std::mutex> lock(watch.taking);
  for (WatchedStretch& stretch : watch.stretches) {
    if (&stretch.faults == faults) stretch.end.store(0, std::memory_order_release);
  }
}

}  // namespace

std::unique_ptr<MappedWindow> MappedWindow::Map(int fd, std::int64_t offset, std::size_t size,
                                                int& error) {
  std::call_once(Watch().installed, InstallHandler);
  const auto page_size = static_cast<std::int64_t>(Watch().page_size.load());
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || offset < 0) {
    error = flags < 0 ? errno : EINVAL;
    return nullptr;
  }
  const bool writable = (flags & O_ACCMODE) == O_RDWR;
  const std::int64_t start = offset / page_size * page_size;
  const std::size_t mapped = size + static_cast<std::size_t>(offset - start);
  void* mapping = ::mmap(nullptr, mapped, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                         fd, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) {
    error = errno;
    return nullptr;
  }
  // The pass reads the stretch once, in order.
  ::madvise(mapping, mapped, MADV_SEQUENTIAL);
  auto first = reinterpret_cast<std::uintptr_t>(mapping);
  WatchedStretch* slot = TakeSlot(first, first + mapped);
  if (slot == nullptr) {
    ::munmap(mapping, mapped);
    error = EMFILE;
    return nullptr;
  }
  error = 0;
  return std::unique_ptr<MappedWindow>(new MappedWindow(
      mapping, mapped, static_cast<char*>(mapping) + (offset - start), writable, &slot->faults));
}

void MappedWindow::ReadAhead() const {
  ::madvise(mapping_, mapped_, MADV_WILLNEED);
}

MappedWindow::~MappedWindow() {
  // Out of the handler's table before the pages go.
  GiveSlot(faults_);
  ::munmap(mapping_, mapped_);
}

}  // namespace veltra::platform
