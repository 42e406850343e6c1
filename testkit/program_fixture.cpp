/*
 * Runs a routine to its reported end and reads text out of screen rows.
 */
#include "testkit/program_fixture.hpp"

#include "platform/failure.hpp"

namespace veltra::testkit {

int ScriptedProgram::RunToEnd(const std::function<void(Program&)>& routine) {
  try {
    routine(program);
  } catch (const platform::AbruptEnd& end) {
    // Other causes go on to the caller, so they can't pass for an exit status.
    if (end.cause != platform::AbruptEnd::Cause::kReportShown) throw;
    return end.number;
  }
  return -1;
}

std::string Trimmed(const std::string& row) {
  std::size_t first = row.find_first_not_of(" \xBA");
  if (first == std::string::npos) return "";
  std::size_t last = row.find_last_not_of(" \xBA");
  return row.substr(first, last - first + 1);
}

int ColumnOf(const std::string& row, const std::string& text) {
  std::size_t at = row.find(text);
  // Columns count from 1, which leaves 0 free for absent text.
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace veltra::testkit
