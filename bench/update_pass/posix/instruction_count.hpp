// The instructions this process retires in user space between two readings, counted by the
// processor (perf_event_open). Kernel instructions (page faults, system calls) are left out:
// a process may count its own only where perf_event_paranoid allows it, and the loops compared
// make the same faults. Reads -1 where the counter cannot be had (a virtual machine without a
// PMU, a paranoid setting of 3).
#pragma once

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/posix/owned_descriptor.hpp"

namespace veltra::bench {

class InstructionCount {
 public:
  InstructionCount() {
    perf_event_attr attributes;
    std::memset(&attributes, 0, sizeof attributes);
    attributes.type = PERF_TYPE_HARDWARE;
    attributes.size = sizeof attributes;
    attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
    attributes.exclude_kernel = 1;
    attributes.exclude_hv = 1;
    counter_ = platform::OwnedDescriptor(
        static_cast<int>(::syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0)));
  }

  // The count since the process started counting; -1 without a counter.
  std::int64_t Read() const {
    std::uint64_t value = 0;
    if (!counter_ || ::read(counter_.get(), &value, sizeof value) != sizeof value) return -1;
    return static_cast<std::int64_t>(value);
  }

 private:
  platform::OwnedDescriptor counter_;
};

}  // namespace veltra::bench
