#include "frame/entry.hpp"

#include "errors/error_trap.hpp"

namespace veltra {

int RunProgram(Program& program) {
  try {
    ShutDown(program);
  } catch (const ProgramEnd& end) {
    return end.exit_status;
  }
}

}  // namespace veltra
