#include "fuzz_folder.hpp"


#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "errors/error_trap.hpp"
#include "errors/program_end.hpp"
#include "platform/failure.hpp"

namespace veltra::fuzz {

void ProcessFolder::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path() / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write a board file into the scratch folder");
}

const ProcessFolder& SharedFolder() {
  static const ProcessFolder folder;
  return folder;
}

void RunReader(Program& program, void (*reader)(Program&)) {
  try {
    try {
      reader(program);
    } catch (const platform::PlatformFailure& failure) {
      ErrorTrap(program, failure.number);
    }
  } catch (const ProgramEnd&) {
  }
}

void Fail(const char* what) {
  std::fprintf(stderr, "veltra fuzz: %s\n", what);
  std::abort();
}

}  // namespace veltra::fuzz
