/*
 * Flushes each text at once, so a failure surfaces in the Print call that met it. From then on a
 * nonzero lost_lines_ makes Print only count, and LostText reports from those counters.
 */
#include "app/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veltra {

namespace {

// At least 1, even for text without a line break: a failed Print must leave lost_lines_ above
// zero, or the next call would write again.
std::int64_t Lines(const std::string& text) {
  return std::max<std::int64_t>(1, std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

void Output::Print(const std::string& text) {
  if (lost_lines_ == 0 && stream_ == nullptr) {
    error_ = EBADF;
  } else if (lost_lines_ == 0) {
    // A failure that sets no errno then leaves 0, which LostText words as "a write failed".
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stream_) == text.size();
    if (std::fflush(stream_) == 0 && written) {
      written_lines_ += Lines(text);
      return;
    }
    error_ = errno;
    std::clearerr(stream_);
  }
  // A text written only in part counts as lost whole.
  lost_lines_ += Lines(text);
}

std::string Output::LostText() const {
  std::string reason = error_ != 0 ? std::strerror(error_) : "a write failed";
  std::string text = "veltra: standard output could not be written (" + reason + "): the last " +
                     std::to_string(lost_lines_) + " of " +
                     std::to_string(written_lines_ + lost_lines_) + " lines";
  if (written_lines_ == 0) {
    text = "veltra: standard output could not be written (" + reason + "): none of " +
           std::to_string(lost_lines_) + (lost_lines_ == 1 ? " line" : " lines");
  }
  text += written_lines_ == 0 ? " reached it\n"
                              : " were not written, and a reader that went away may have left "
                                "lines before them unread\n";
  return text;
}

}  // namespace veltra
