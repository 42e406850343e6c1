// Handle file I/O for the board files. Every routine runs under a DeviceErrorGuard and writes
// a result code (see device_error_guard.hpp) into the caller's `result`; none raises an error
// of its own, and the caller decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dosfile/device_error_guard.hpp"
#include "platform/dos.hpp"

namespace veltra {

// Function codes: OpenFile opens with kOpenExisting and closes with an empty name (any code
// closes then; kClose by custom); TransferBlock reads or writes.
inline constexpr int kClose = 0;
inline constexpr int kOpenExisting = 2;
inline constexpr int kTransferRead = 0;
inline constexpr int kTransferWrite = 1;

// A name ends at its NUL when the caller wrote it the DOS way.
std::string_view WithoutNul(std::string_view name);

// With an empty name: closes `handle` whatever the function code, leaving the variable as it
// is (the caller sets it to 0). With function code 2: opens the existing file `name` with the
// DOS open mode and puts its handle into `handle`; on failure `handle` keeps its value. Other
// codes with a name do nothing. `attribute` is not used by an open. A NUL ends the name.
void OpenFile(platform::Dos& dos, int function_code, std::string_view name, std::uint8_t mode,
              int attribute, std::uint16_t& handle, int& result);

// The length of the file into `length`, leaving the file position at 0 so that a transfer at
// offset 0 starts at the beginning. When the length cannot be found `length` is unchanged;
// when only the move back fails the length is stored and the position stays at the end.
void FileLength(platform::Dos& dos, std::uint16_t handle, std::int64_t& length, int& result);

// Reads (function code 0) or writes (1) `count` bytes between `buffer` and the file at
// `offset` from its start; offset 0 does not move, so the transfer happens at the current
// position. On success `count` receives the bytes moved: a read at or near the end of the
// file gives fewer, 0 at or beyond it, and result 0. On failure `count` is unchanged. A count
// larger than the buffer transfers only the buffer's bytes; any other function code gives 257.
void TransferBlock(platform::Dos& dos, std::uint16_t handle, int function_code, std::int64_t offset,
                   std::span<char> buffer, std::size_t& count, int& result);
// The same under a guard the caller installed for a run of transfers (the update pass keeps
// one for all its records), so that each transfer does not hook the handler anew.
void TransferBlock(DeviceErrorGuard& guard, platform::Dos& dos, std::uint16_t handle,
                   int function_code, std::int64_t offset, std::span<char> buffer,
                   std::size_t& count, int& result);

}  // namespace veltra
