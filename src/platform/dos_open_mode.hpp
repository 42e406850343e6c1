// The open mode a program hands DOS (function 3Dh) and the file handles DOS gives back, as
// every host's DOS services read and keep them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace veltra::platform {

enum class DosAccess { kRead = 0, kWrite = 1, kReadWrite = 2 };
enum class DosSharing {
  kCompatibility = 0,
  kDenyAll = 1,
  kDenyWrite = 2,
  kDenyRead = 3,
  kDenyNone = 4
};

struct DosOpenMode {
  DosAccess access = DosAccess::kRead;
  DosSharing sharing = DosSharing::kCompatibility;
  bool writes() const { return access != DosAccess::kRead; }
};

// Access in bits 0-2 and sharing in bits 4-6 must be values DOS knows; bit 3 is reserved.
// Bit 7 (not inherited by child programs) means nothing here. nullopt for a mode DOS refuses.
constexpr std::optional<DosOpenMode> DecodeOpenMode(std::uint8_t mode) {
  unsigned access = mode & 0x07u;
  unsigned sharing = (mode >> 4) & 0x07u;
  if (access > 2 || (mode & 0x08u) != 0 || sharing > 4) return std::nullopt;
  return DosOpenMode{static_cast<DosAccess>(access), static_cast<DosSharing>(sharing)};
}

// The handles of open files: 0-4 belong to the standard devices, so files get 5 and up, as
// under DOS. `Slot` is what a host keeps of an open file; `slot.open()` tells a taken one.
template <typename Slot>
class DosHandleSlots {
 public:
  static constexpr std::uint16_t kFirstFileHandle = 5;
  static constexpr std::uint16_t kHandleCount = 255;

  // The slot of an open file handle; nullptr for any other number.
  Slot* Find(std::uint16_t handle) {
    return const_cast<Slot*>(static_cast<const DosHandleSlots&>(*this).Find(handle));
  }
  const Slot* Find(std::uint16_t handle) const {
    if (handle < kFirstFileHandle || handle >= kHandleCount) return nullptr;
    return slots_[handle].open() ? &slots_[handle] : nullptr;
  }
  // The lowest free handle, now holding `slot`; nullopt when every handle is taken.
  std::optional<std::uint16_t> Add(Slot&& slot) {
    for (std::uint16_t handle = kFirstFileHandle; handle < kHandleCount; ++handle) {
      if (!slots_[handle].open()) {
        slots_[handle] = std::move(slot);
        return handle;
      }
    }
    return std::nullopt;
  }

 private:
  std::array<Slot, kHandleCount> slots_{};
};

}  // namespace veltra::platform
