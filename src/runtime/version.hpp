// The program's version and the build it came from, as --version shows them.
#pragma once

#include <string_view>

namespace veltra {

// The project version the build was made from, as the title box names it ("1.00").
std::string_view ProgramVersion();
// The date of the build (UTC) followed by any build identifier given to CMake.
std::string_view ProgramBuild();

}  // namespace veltra
