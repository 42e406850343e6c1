#include "platform/terminal_colours.hpp"

// term.h defines macros with everyday names (columns, lines); it stays in this file alone.
#include <curses.h>
#include <term.h>

namespace veltra::platform {

bool TerminalShowsColours(int output_fd, const char* no_color) {
  if (no_color != nullptr && no_color[0] != '\0') return false;
  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(nullptr, output_fd, &error) != OK) return false;
  char capability[] = "colors";
  int colours = tigetnum(capability);
  TERMINAL* ours = set_curterm(previous);
  if (ours != nullptr && ours != previous) del_curterm(ours);
  return colours >= 8;
}

}  // namespace veltra::platform
