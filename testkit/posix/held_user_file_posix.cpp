#include "testkit/held_user_file.hpp"

namespace veltra::testkit {

HeldUserFile::HeldUserFile(BoardRun& run) {
  // The program opens MAKEWILD.DAT, SECLEVEL.DAT, then the user file to check it.
  run.faulty.FailNth(Operation::kOpen, 3, 32);
}

HeldUserFile::~HeldUserFile() = default;

}  // namespace veltra::testkit
