// Copying a board file for the next round, on Windows.
#include <stdexcept>

#include "bench_board.hpp"
#include "platform/windows/owned_handle_windows.hpp"
#include "platform/windows/win32_windows.hpp"

namespace veltra::bench {

void CopyBoardFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::CopyFileW(from.wstring().c_str(), to.wstring().c_str(), FALSE)) {
    throw std::runtime_error("cannot copy " + from.string() + " to " + to.string());
  }
  // The copy's own pages would otherwise be flushed by the commit at the end of whichever
  // loop runs on it, and be timed with it.
  platform::OwnedHandle copy(::CreateFileW(to.wstring().c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy || !::FlushFileBuffers(copy.get())) {
    throw std::runtime_error("cannot flush " + to.string());
  }
}

}  // namespace veltra::bench
