#include "fuzz_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "file_bytes.hpp"

namespace veltra::fuzz {

void ProcessFolder::WriteFile(std::string_view name, std::string_view bytes) const {
  try {
    testing::WriteFileBytes(path() / name, bytes);
  } catch (const std::exception&) {
    Fail("cannot write a board file into the scratch folder");
  }
}

const ProcessFolder& SharedFolder() {
  static const ProcessFolder folder;
  return folder;
}

void RunReader(testing::BoardRun& run, void (*reader)(Program&)) {
  run.StartUp();
  run.RunTrapped(reader);
}

void Fail(const char* what) {
  std::fprintf(stderr, "veltra fuzz: %s\n", what);
  std::abort();
}

}  // namespace veltra::fuzz
