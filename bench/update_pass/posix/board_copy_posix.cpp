// Copying a board file for the next round, on POSIX: the data only, so that the holes of a
// sparse board stay holes in the copy.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "bench_board.hpp"
#include "platform/posix/owned_descriptor.hpp"

namespace veltra::bench {

namespace {

void CopyRange(int from, int to, off_t start, off_t end) {
  std::vector<char> buffer(1 << 20);
  while (start < end) {
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(end - start, buffer.size()));
    ssize_t got = ::pread(from, buffer.data(), want, start);
    if (got <= 0 || ::pwrite(to, buffer.data(), static_cast<std::size_t>(got), start) != got) {
      throw std::runtime_error("cannot copy a board file");
    }
    start += got;
  }
}

}  // namespace

void CopyBoardFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  platform::OwnedDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  platform::OwnedDescriptor copy(::open(to.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  struct stat info {};
  if (!source || !copy || ::fstat(source.get(), &info) != 0) {
    throw std::runtime_error("cannot copy " + from.string());
  }
  for (off_t data = ::lseek(source.get(), 0, SEEK_DATA); data >= 0 && data < info.st_size;) {
    off_t hole = ::lseek(source.get(), data, SEEK_HOLE);
    if (hole < 0) hole = info.st_size;
    CopyRange(source.get(), copy.get(), data, hole);
    data = ::lseek(source.get(), hole, SEEK_DATA);
  }
  // On a disk the copy's own pages would otherwise be flushed by the commit at the end of
  // whichever loop runs on it, and be timed with it.
  if (::ftruncate(copy.get(), info.st_size) != 0 || ::fsync(copy.get()) != 0) {
    throw std::runtime_error("cannot flush " + to.string());
  }
}

}  // namespace veltra::bench
