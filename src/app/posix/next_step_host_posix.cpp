/*
 * Words the POSIX advice that the run summary prints after a failure; the views point at string
 * literals, so its static advice table can keep them.
 */
#include "app/next_step_host.hpp"

namespace veltra {

std::string_view WritableUserFileStep() {
  return "the user file must be writable by whoever runs veltra: check its owner and "
         "permissions (--dry-run only reads it)";
}

std::string_view AccessRefusedStep() {
  return "check the file's owner and permissions";
}

std::string_view JournalPlaceStep() {
  return "set XDG_STATE_HOME to a folder you may write, or name the journal with --journal "
         "FILE; --no-journal keeps none (the run then cannot be undone)";
}

}  // namespace veltra
