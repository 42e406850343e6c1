/*
 * Finds a data file by trying the current directory, then the PATH directories, and building a
 * full name from the one that matched. A name is returned only after a count of matching entries
 * has confirmed it; otherwise the run goes to ErrorTrap.
 */
#include "dosfile/locate_data_file.hpp"

#include "runtime/text_services.hpp"

#include "dosfile/directory_services.hpp"
#include "dosfile/search_path.hpp"
#include "platform/ascii.hpp"
#include "reports/error_trap.hpp"

namespace veltra {

namespace {

// Room of the directory texts the program keeps, 66 characters and a NUL.
constexpr std::size_t kDirectoryRoom = 67;

bool BeginsWithDriveRoot(std::string_view directory) {
  // The length test comes first so that both index reads stay in range.
  return directory.size() >= 3 && directory[1] == ':' &&
         (directory[2] == '\\' || directory[2] == '/');
}

// Neither the board's folder nor any folder of PATH holds the file.
[[noreturn]] void NotFound(Program& program, std::string_view bare_name) {
  Failure failure = FailureOf(program, FailureKind::kBoardFileNotFound);
  failure.dos_name = std::string(bare_name);
  ErrorTrap(program, std::move(failure));
}

}  // namespace

std::string DataFileCandidate(std::string_view directory, int drive, std::string_view bare_name) {
  if (!IsDosStyleDirectory(directory)) return JoinDirectory(directory, bare_name);
  std::string dos_directory = ascii::ToUpper(directory);
  if (!BeginsWithDriveRoot(dos_directory)) {
    // '@' comes just before 'A', so drive 3 gives C.
    dos_directory = std::string(1, static_cast<char>('@' + drive)) + ":\\" + dos_directory;
  }
  return dos_directory + "\\" + std::string(bare_name);
}

std::string LocateDataFile(Program& program, std::string_view bare_name) {
  platform::Dos& dos = program.dos;
  program.run.context_message = "Unable to locate " + std::string(bare_name);

  int count = 0;
  CountFiles(dos, bare_name, count);
  if (count > 0) return std::string(bare_name);

  int drive = 0;
  int result = 0;
  std::string current_directory(kDirectoryRoom, ' ');
  // The 0 in `drive` asks for the current drive, whose number comes back in it for
  // DataFileCandidate.
  DirectoryOp(dos, kGetDirectory, drive, current_directory, result);
  std::string found_in(kDirectoryRoom, ' ');
  FindOnPath(dos, bare_name, kOrdinaryFiles, found_in, result);
  if (result != 0) NotFound(program, bare_name);

  std::string candidate = DataFileCandidate(found_in, drive, bare_name);
  // Counted again because upper-casing or an added drive may have made a name other than the one
  // the search matched.
  CountFiles(dos, candidate, count);
  if (count > 0) return candidate;
  NotFound(program, bare_name);
}

}  // namespace veltra
