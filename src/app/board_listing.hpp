// --list: what a board offers, for an operator at a terminal and for a script, without the
// screens and without writing or journaling anything.
#pragma once

#include <cstdio>
#include <string>

#include "app/options.hpp"
#include "choosing/board_counts.hpp"
#include "runtime/program.hpp"

namespace veltra {

// The listing of a board whose files are read: a header line, then one line per security
// level (in list order), per protocol of the protocol list and per letter of the replacement
// menu, the fields separated by tabs:
//   kind   key   name   users
//   level  20    Normal 120
//   protocol  X  Xmodem 17
//   menu   Z     Zmodem 4
// A name is written as ListedName writes it (choosing/listed_name.hpp), a form --levels and
// --protocols read back as the same name.
// Without counts (--list=names) the users field is left out, header included.
std::string BoardListing(RunState& run, const BoardCounts* counts,
                         const platform::TerminalCharset& charset);

// Reads the board and prints its listing on `out`; with --list=names only MAKEWILD.DAT and
// SECLEVEL.DAT are read (fast on any board, for shell completion); the exit status: 0, or 1 when
// the board could not be read (the reason on `err`) or the listing not written.
int RunList(Program& program, const CommandLine& command, std::FILE* out, std::FILE* err);

}  // namespace veltra
