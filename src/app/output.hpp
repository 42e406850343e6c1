// Standard output of a run without a terminal, which a script may close early (`| head`): the
// run goes on to its end whatever happens to its output, and says afterwards what was lost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace veltra {

class Output {
 public:
  // A null stream is one that was closed when the program started: nothing reaches it.
  explicit Output(std::FILE* stream) : stream_(stream) {}

  // Writes and flushes the text. Once a write fails (the reader went away, the disk is full),
  // nothing more is written: the lines are counted as lost.
  void Print(const std::string& text);
  bool lost() const { return lost_lines_ > 0; }
  // Why the output stopped, with how much of it could not be written, for standard error:
  // "veltra: ...\n". Lines written before a reader went away may never have been read either
  // (a pipe takes what the reader has not read yet, and drops it when the reader leaves), so
  // the count is of the lines that could not be written, and says so.
  std::string LostText() const;

 private:
  std::FILE* stream_;
  int error_ = 0;
  std::int64_t written_lines_ = 0;
  std::int64_t lost_lines_ = 0;
};

}  // namespace veltra
