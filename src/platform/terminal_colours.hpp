// Whether the program shows colours: the terminal has them (terminfo) and the operator has not
// asked for none (NO_COLOR).
#pragma once

namespace veltra::platform {

bool TerminalShowsColours(int output_fd, const char* no_color);

}  // namespace veltra::platform
