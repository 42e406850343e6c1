#include "frame/version.hpp"

// The build defines both texts for the core library; a build without them still compiles.
#ifndef VELTRA_VERSION_TEXT
#define VELTRA_VERSION_TEXT "1.00"
#endif
#ifndef VELTRA_BUILD_TEXT
#define VELTRA_BUILD_TEXT "unknown"
#endif

namespace veltra {

std::string_view ProgramVersion() {
  return VELTRA_VERSION_TEXT;
}

std::string_view ProgramBuild() {
  return VELTRA_BUILD_TEXT;
}

}  // namespace veltra
