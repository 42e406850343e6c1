// Making sure what was written to a file has reached the disk.
#pragma once

#include <cstdint>

#include "platform/dos.hpp"

namespace veltra {

// Flushes the file's buffers to the disk; result takes the file routines' result code.
void CommitFile(platform::Dos& dos, std::uint16_t handle, int& result);

}  // namespace veltra
