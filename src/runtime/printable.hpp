// Text from outside the program (arguments, paths, board data) as it may be shown on a
// terminal.
#pragma once

#include <string>
#include <string_view>

namespace veltra {

// Anything but printable ASCII as \xHH, and a backslash before an x as \x5C.
std::string Printable(std::string_view argument);

}  // namespace veltra
