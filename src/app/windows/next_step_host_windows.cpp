/*
 * Supplies the Windows wording of advice about file permissions and where the journal goes. Each
 * function returns a view of a string literal, so the text outlives any caller.
 */
#include "app/next_step_host.hpp"

namespace veltra {

std::string_view WritableUserFileStep() {
  return "the user file must be writable: clear its read-only attribute (attrib -r "
         "ALLUSERS.DAT in its folder) or check its permissions (--dry-run only reads it)";
}

std::string_view AccessRefusedStep() {
  return "check the file's read-only attribute (attrib) and its permissions";
}

std::string_view JournalPlaceStep() {
  return "set LOCALAPPDATA to a folder you may write, or name the journal with --journal "
         "FILE; --no-journal keeps none (the run then cannot be undone)";
}

}  // namespace veltra
