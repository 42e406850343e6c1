// A whole run of the program on a board made with the builder, driven by scripted keys, with
// the user file read before and after.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "board_builder.hpp"
#include "faulty_dos.hpp"
#include "file_bytes.hpp"
#include "frame/entry.hpp"
#include "platform/dos_posix.hpp"
#include "platform/pc_keys.hpp"
#include "program_fixture.hpp"
#include "scratch_folder.hpp"

namespace veltra::testing {

struct FullRun {
  explicit FullRun(bool colour = true) : scripted(colour, &faulty) {}

  // Writes the board and runs the program; returns its exit status.
  int Run(const Board& board) {
    user_file = board.WriteTo(folder.path());
    before = ReadFileBytes(user_file);
    return RunProgram(scripted.program);
  }
  std::string After() const { return ReadFileBytes(user_file); }

  // Tags the entries at these positions of a list (ascending), then ENTER.
  void TagInList(std::initializer_list<int> positions) {
    int at = 0;
    for (int position : positions) {
      for (; at < position; ++at) scripted.host.Type(platform::pc_key::kDown);
      scripted.host.Type(platform::pc_key::kSpace);
    }
    scripted.host.Type(platform::pc_key::kEnter);
  }
  void Choose(char letter) { scripted.host.TypeText(std::string(1, letter)); }

  TemporaryFolder folder;
  platform::DosPosix posix{{}, folder.path().string()};
  FaultyDos faulty{posix};
  ScriptedProgram scripted;
  std::filesystem::path user_file;
  std::string before;
};

}  // namespace veltra::testing
