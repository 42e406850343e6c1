// The journal's file on Windows, written through a shared view of the file instead of a
// WriteFile per entry: under Wine every WriteFile is a round trip to the wine server, and the
// pass notes an entry for every record it changes.
#pragma once

#include <memory>

#include "platform/journal_host.hpp"
#include "platform/windows/owned_handle_windows.hpp"

namespace veltra::platform {

// An append file over `file`, a new empty file opened for reading and writing (a view needs
// both).
std::unique_ptr<AppendFile> MappedAppendFileOver(OwnedHandle file);

}  // namespace veltra::platform
