// The scratch folder of one fuzzing process, and how a fuzz target runs a board-file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "testkit/board_run.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra::fuzz {

// A folder of this process's own, in memory (/dev/shm) when the host has it, so that the
// files each input is written to cost no disk. Removed with its contents at exit.
class ProcessFolder {
 public:
  const std::filesystem::path& path() const { return folder_.path(); }
  // Replaces the file `name` in the folder by `bytes`; aborts when it cannot.
  void WriteFile(std::string_view name, std::string_view bytes) const;

 private:
  testkit::TemporaryFolder folder_{testkit::FolderPlace::kMemoryIfPossible};
};

// The folder every input of this process uses. The fuzzer calls the target once per input,
// so the folder is made on the first call and kept: making one per input would cost more
// than the run itself.
const ProcessFolder& SharedFolder();

// Writes the fuzzer's bytes as the board file `name` into the run's folder (the shared one)
// and runs a board-file reader on it as the program's entry would: a platform failure goes
// to the error trap, and the end of the run that follows is caught. Whatever else escapes is
// a fault of the reader and ends the process for the fuzzer to report, as does the file left
// open.
void RunReaderOn(testkit::BoardRun& run, const char* name, const std::uint8_t* data,
                 std::size_t size, void (*reader)(Program&));

// Ends the process so that the fuzzer reports the input, saying which property failed.
[[noreturn]] void Fail(const char* what);

}  // namespace veltra::fuzz
