// The test build's hold, armed by the environment: VELTRA_HOLD_AT=pass:K holds the update pass
// as it comes to record K, VELTRA_HOLD_AT=undo:K the undo as it comes to the change of record
// K; the host's file in testhook/held/ says how the test sees it held and lets it go.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "testhook/held/hold_still.hpp"
#include "testhook/record_hold.hpp"

namespace veltra {

namespace {

std::string_view PhaseName(HoldPhase phase) {
  return phase == HoldPhase::kPass ? "pass" : "undo";
}

}  // namespace

RecordHold RecordHold::For(Program&, HoldPhase phase) {
  const char* armed = std::getenv("VELTRA_HOLD_AT");
  if (armed == nullptr) return {};
  std::string_view text(armed);
  std::string_view name = PhaseName(phase);
  if (!text.starts_with(name) || text.size() <= name.size() + 1 || text[name.size()] != ':') {
    return {};
  }
  const char* first = text.data() + name.size() + 1;
  const char* last = text.data() + text.size();
  std::int64_t record = -1;
  auto [end, error] = std::from_chars(first, last, record);
  if (error != std::errc{} || end != last || record < 0) return {};
  return {phase, record};
}

void RecordHold::Reach(Program& program, HoldPhase phase, std::int64_t record) {
  HoldStill(program, PhaseName(phase), record);
}

}  // namespace veltra
