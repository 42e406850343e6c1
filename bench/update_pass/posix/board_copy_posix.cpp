// Copying a board file for the next round, on POSIX.
#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "bench_board.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::bench {

void CopyBoardFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  // On a disk the copy's own pages would otherwise be flushed by the commit at the end of
  // whichever loop runs on it, and be timed with it.
  platform::OwnedDescriptor copy(::open(to.c_str(), O_RDONLY | O_CLOEXEC));
  if (!copy || ::fsync(copy.get()) != 0) throw std::runtime_error("cannot flush " + to.string());
}

}  // namespace veltra::bench
