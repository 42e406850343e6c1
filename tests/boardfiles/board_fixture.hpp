// A program on a scripted machine whose DOS is the real POSIX layer, started in a scratch
// folder that holds a board made with the builder, with a fault injector in between.
#pragma once

#include <functional>
#include <string>

#include "board_builder.hpp"
#include "errors/error_trap.hpp"
#include "faulty_dos.hpp"
#include "frame/main_sequence.hpp"
#include "platform/dos_posix.hpp"
#include "platform/failure.hpp"
#include "program_fixture.hpp"
#include "scratch_folder.hpp"

namespace veltra::testing {

class BoardFixture {
 public:
  BoardFixture() {
    StartUp(program());
    program().run.dos3_or_later = true;
  }

  Program& program() { return scripted.program; }
  RecordAccess& access() { return scripted.program.access; }
  RunState& run() { return scripted.program.run; }
  std::filesystem::path File(const char* name) const { return folder.path() / name; }

  std::filesystem::path Write(const Board& board) { return board.WriteTo(folder.path()); }

  // Runs a routine as the program's entry would: a platform fault enters the error trap.
  // Returns the exit status, or -1 when the routine came back.
  int RunTrapped(const std::function<void(Program&)>& routine) {
    return scripted.RunToEnd([&](Program& p) {
      try {
        routine(p);
      } catch (const platform::PlatformFailure& failure) {
        ErrorTrap(p, failure.number);
      }
    });
  }

  TemporaryFolder folder;
  platform::DosPosix posix{{}, folder.path().string()};
  FaultyDos faulty{posix};
  ScriptedProgram scripted{true, &faulty};
};

}  // namespace veltra::testing
