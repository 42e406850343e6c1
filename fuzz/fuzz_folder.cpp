/*
 * Hands fuzz input to a board-file reader through a real file, and turns each failed check into an
 * abort. One folder serves the whole process, so a file stays there until a later write replaces
 * it.
 */
#include "fuzz_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "testkit/boards/file_bytes.hpp"

namespace veltra::fuzz {

namespace {

void WriteOrFail(const std::filesystem::path& file, std::string_view bytes) {
  try {
    testkit::WriteFileBytes(file, bytes);
  } catch (const std::exception&) {
    Fail("cannot write a board file into the scratch folder");
  }
}

}  // namespace

void ProcessFolder::WriteFile(std::string_view name, std::string_view bytes) const {
  WriteOrFail(path() / name, bytes);
}

const ProcessFolder& SharedFolder() {
  static const ProcessFolder folder;
  return folder;
}

void RunReaderOn(testkit::BoardRun& run, const char* name, const std::uint8_t* data,
                 std::size_t size, void (*reader)(Program&)) {
  WriteOrFail(run.File(name), std::string_view(reinterpret_cast<const char*>(data), size));
  run.StartUp();
  run.RunTrapped(reader);
  // Checked after a trapped failure too, so a reader must not leave its file open on that path
  // either.
  if (run.access().file_handle != 0) Fail("a board file left open");
}

void Fail(const char* what) {
  std::fprintf(stderr, "veltra fuzz: %s\n", what);
  std::abort();
}

}  // namespace veltra::fuzz
