// What a run did, in a few plain lines for after the terminal is restored: the user file's
// host path, the choices, how many records changed and the journal; or where and why the run
// ended early.
#pragma once

#include <string>

#include "runtime/program.hpp"

namespace veltra {

// Empty when the run ended before it looked for the board files. `exit_status` is what the
// run returned; above 128 without a settled outcome it was stopped by signal status - 128.
std::string RunSummary(Program& program, int exit_status);

// The host path of a DOS name (`opened_path` when the file was opened and its handle named
// it), with a note of the folder taken for its drive when that was inferred; printable.
std::string DescribedHostPath(platform::Dos& dos, const std::string& dos_name,
                              const std::string& opened_path = {});

}  // namespace veltra
