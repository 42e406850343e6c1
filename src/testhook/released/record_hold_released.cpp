// The shipped program's hold: it never holds, and reads nothing to decide so.
#include "testhook/record_hold.hpp"

namespace veltra {

RecordHold RecordHold::For(Program&, HoldPhase) {
  return {};
}

void RecordHold::Reach(Program&, HoldPhase, std::int64_t) {}

}  // namespace veltra
