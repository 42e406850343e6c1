// The user file held open by another program that shares it with nobody, as each host can
// have it: a real handle without sharing on Windows; on POSIX, which has no sharing modes,
// the DOS layer refusing the program's open of it with the sharing violation DOS would give.
#pragma once

#include "testkit/board_run.hpp"

namespace veltra::testkit {

class HeldUserFile {
 public:
  // Call after the board is written and before the run.
  explicit HeldUserFile(BoardRun& run);
  ~HeldUserFile();
  HeldUserFile(const HeldUserFile&) = delete;
  HeldUserFile& operator=(const HeldUserFile&) = delete;

 private:
  // The Windows form's handle; the POSIX form holds none.
  [[maybe_unused]] void* handle_ = nullptr;
};

}  // namespace veltra::testkit
