// Standard output and error as the process was given them. One that was closed is opened on
// the null device, so that no file the program opens (a board file, the journal, the user
// file) can take its number and receive what was meant for the stream; it still counts as
// closed, so that a run can say that what it printed there was lost.
#pragma once

namespace veltra::platform {

struct StandardStreams {
  bool output_closed = false;
  bool error_closed = false;
};

// Called once, first thing in the program.
StandardStreams GuardStandardStreams();

}  // namespace veltra::platform
