// The DOS file handles of the emulated PC and the host descriptors behind them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/owned_descriptor.hpp"

namespace veltra::platform {

// Handles 0-4 belong to the standard devices, so files get 5 and up, as under DOS.
class HandleTable {
 public:
  static constexpr std::uint16_t kFirstFileHandle = 5;
  static constexpr std::uint16_t kHandleCount = 255;

  // The lowest free handle now owning the descriptor, or 0 when every handle is taken (the
  // descriptor is then closed).
  std::uint16_t Add(OwnedDescriptor descriptor);
  // The descriptor of an open handle, -1 for any other number.
  int Find(std::uint16_t handle) const;
  // Takes the descriptor out of the table; empty when the handle was not open.
  OwnedDescriptor Remove(std::uint16_t handle);

 private:
  std::array<OwnedDescriptor, kHandleCount> descriptors_{};
};

}  // namespace veltra::platform
