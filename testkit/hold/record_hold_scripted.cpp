// The hold of programs on the scripted host: the host says where the loops hold and what
// happens there (ScriptedHost::HoldAt). On any other host they never hold.
#include "runtime/program.hpp"
#include "testhook/record_hold.hpp"
#include "testkit/scripted.hpp"

namespace veltra {

namespace {

platform::ScriptedHost* ScriptedHostOf(Program& program) {
  return dynamic_cast<platform::ScriptedHost*>(&program.machine.host());
}

}  // namespace

RecordHold RecordHold::For(Program& program, HoldPhase phase) {
  platform::ScriptedHost* host = ScriptedHostOf(program);
  return host != nullptr ? host->HoldFor(phase) : RecordHold();
}

void RecordHold::Reach(Program& program, HoldPhase, std::int64_t) {
  if (platform::ScriptedHost* host = ScriptedHostOf(program)) host->Held();
}

}  // namespace veltra
