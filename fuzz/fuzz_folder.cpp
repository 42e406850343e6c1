#include "fuzz_folder.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "errors/error_trap.hpp"
#include "errors/program_end.hpp"
#include "platform/failure.hpp"

namespace veltra::fuzz {

ProcessFolder::ProcessFolder() {
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  if (!std::filesystem::is_directory(base, error)) base = std::filesystem::temp_directory_path();
  path_ = base / ("veltra-fuzz-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path_, error);
  if (!std::filesystem::create_directories(path_, error)) Fail("cannot make the scratch folder");
}

ProcessFolder::~ProcessFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

void ProcessFolder::WriteFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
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
