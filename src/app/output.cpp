/*
 * Writes a run's text until the first failure, and from then on only counts the lines that were
 * lost, for LostText to report.
 */
#include "app/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veltra {

void Output::Print(const std::string& text) {
  if (lost_lines_ == 0 && stream_ == nullptr) {
    error_ = EBADF;
  } else if (lost_lines_ == 0) {
    // Cleared so that an older errno is not reported as the reason; if it stays 0, LostText says
    // "a write failed".
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stream_) == text.size();
    if (std::fflush(stream_) == 0 && written) return;
    error_ = errno;
    std::clearerr(stream_);
  }
  lost_lines_ += std::max<std::int64_t>(1, std::count(text.begin(), text.end(), '\n'));
}

std::string Output::LostText() const {
  std::string reason = error_ != 0 ? std::strerror(error_) : "a write failed";
  return "veltra: standard output could not be written (" + reason +
         "): " + std::to_string(lost_lines_) + (lost_lines_ == 1 ? " line" : " lines") +
         " of output lost\n";
}

}  // namespace veltra
