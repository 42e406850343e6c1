/*
 * Keeps each host descriptor in a slot found by its DOS handle; the lookups answer an unknown
 * handle with -1, nullptr or an empty descriptor, so callers test the result.
 */
#include "platform/posix/dos_handles.hpp"

#include <utility>

namespace veltra::platform {

std::uint16_t HandleTable::Add(OwnedDescriptor descriptor, bool regular_file) {
  return slots_.Add(Slot{std::move(descriptor), {}, regular_file}).value_or(0);
}

int HandleTable::Find(std::uint16_t handle) const {
  const Slot* slot = slots_.Find(handle);
  return slot != nullptr ? slot->descriptor.get() : -1;
}

FilePosition* HandleTable::PositionOf(std::uint16_t handle) {
  Slot* slot = slots_.Find(handle);
  // A device or pipe gets nullptr too.
  return slot != nullptr && slot->position_kept ? &slot->position : nullptr;
}

OwnedDescriptor HandleTable::Remove(std::uint16_t handle) {
  Slot* slot = slots_.Find(handle);
  if (slot == nullptr) return {};
  return std::move(slot->descriptor);
}

}  // namespace veltra::platform
