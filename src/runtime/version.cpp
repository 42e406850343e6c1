#include "runtime/version.hpp"

// VELTRA_VERSION_TEXT (the project version) and VELTRA_BUILD_TEXT come from the build.

namespace veltra {

std::string_view ProgramVersion() {
  return VELTRA_VERSION_TEXT;
}

std::string_view ProgramBuild() {
  return VELTRA_BUILD_TEXT;
}

}  // namespace veltra
