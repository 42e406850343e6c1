// veltra-mkboard: writes a sample Wildcat! 3.x board (MAKEWILD.DAT, SECLEVEL.DAT and
// ALLUSERS.DAT) into a folder, for trying the program out and for the benchmarks.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>

#include "testkit/boards/board_sample.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: veltra-mkboard [--users N] [--seed S] [--record-length L] [--absolute]\n"
    "                      FOLDER\n"
    "Writes a sample board into FOLDER (created when missing). MAKEWILD.DAT stores .\\\n"
    "as the user-file folder, so the board, copied anywhere, stands alone: the\n"
    "program finds ALLUSERS.DAT beside MAKEWILD.DAT when started in the board's\n"
    "folder. --absolute stores FOLDER made absolute instead (59 characters or fewer).\n"
    "  --users N          users in ALLUSERS.DAT, 0 to 100000000 (200)\n"
    "  --seed S           the seed of the users' names, levels and protocols (1)\n"
    "  --record-length L  bytes per user record, 412 to 32767 (512)\n"
    "Exit status: 0 written; 1 the board could not be written; 2 bad arguments.\n";

// Kept apart from status 1 so that a caller can tell a bad command line from a board that could
// not be written; kUsage promises the same numbers.
constexpr int kUsageErrorStatus = 2;

// A command line the program cannot take: what was wrong, for standard error.
struct UsageError {
  std::string complaint;
};

// Takes the whole text as one decimal number within low and high, both included. Text with no
// digits leaves end at the start, and leftover characters leave it short of the terminator, so "",
// "abc" and "12x" are all refused with a UsageError that quotes the text.
std::int64_t NumberArgument(std::string_view option, const char* text, std::int64_t low,
                            std::int64_t high) {
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) {
    throw UsageError{std::string(option) + " wants a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'"};
  }
  return value;
}

// What the command line asks for.
struct Request {
  bool help = false;
  veltra::testkit::SampleOptions options;
  // Empty means no FOLDER has been read yet; ParseArguments relies on this to refuse a second one
  // and to notice a missing one.
  std::filesystem::path folder;
  bool absolute = false;
};

// The value after an option that takes one.
const char* ValueOf(std::string_view option, int& i, int argc, char** argv) {
  // i is the caller's loop index, moved onto the value so that the loop's own ++i then steps past
  // it: with "--users 50 board", i goes from 1 to 2 here and the loop goes on at 3.
  if (i + 1 >= argc) throw UsageError{std::string(option) + " needs a value"};
  return argv[++i];
}

Request ParseArguments(int argc, char** argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      // Returns at once, so help needs no FOLDER and later arguments are not looked at; a bad
      // argument before it still throws first.
      request.help = true;
      return request;
    } else if (argument == "--users") {
      request.options.users =
          NumberArgument(argument, ValueOf(argument, i, argc, argv), 0, 100'000'000);
    } else if (argument == "--seed") {
      request.options.seed = static_cast<std::uint64_t>(NumberArgument(
          argument, ValueOf(argument, i, argc, argv), 0, std::numeric_limits<std::int64_t>::max()));
    } else if (argument == "--record-length") {
      // The upper bound of 32767 keeps the narrowing to 16 bits lossless.
      request.options.record_length = static_cast<std::uint16_t>(
          NumberArgument(argument, ValueOf(argument, i, argc, argv), 412, 32767));
    } else if (argument == "--absolute") {
      request.absolute = true;
    } else if (argument.starts_with("-")) {
      // Tested after the known options and before the folder, so a folder whose name starts with a
      // dash has to be given as ./-name.
      throw UsageError{"unknown option '" + std::string(argument) + "'"};
    } else if (!request.folder.empty()) {
      throw UsageError{"one FOLDER, not also '" + std::string(argument) + "'"};
    } else {
      request.folder = argument;
    }
  }
  if (request.folder.empty()) throw UsageError{"the FOLDER to write the board into is missing"};
  return request;
}

void WriteBoard(Request request) {
  std::filesystem::create_directories(request.folder);
  std::filesystem::path folder = std::filesystem::absolute(request.folder).lexically_normal();
  std::string stored = ".\\";
  if (request.absolute) {
    stored = folder.string();
    // Normalizing keeps a trailing separator if one was typed, so one is added only when missing:
    // /tmp/b and /tmp/b/ are both stored as /tmp/b/.
    if (!stored.ends_with('/')) stored += '/';
  }
  veltra::testkit::Board board = veltra::testkit::SampleBoard(request.options);
  board.user_folder = stored;
  board.WriteTo(folder);
  std::cout << "sample board with " << request.options.users << " users written to "
            << folder.string() << " (user-file folder " << stored << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Parsing finishes before WriteBoard touches the disk, so a refused command line creates no
    // folder.
    Request request = ParseArguments(argc, argv);
    if (request.help) {
      std::cout << kUsage;
      return 0;
    }
    WriteBoard(request);
    return 0;
  } catch (const UsageError& error) {
    // UsageError does not derive from std::exception, so the handler below would not catch it.
    std::cerr << "veltra-mkboard: " << error.complaint
              << "\nveltra-mkboard: try 'veltra-mkboard --help' for more information.\n";
    return kUsageErrorStatus;
  } catch (const std::exception& failure) {
    std::cerr << "veltra-mkboard: " << failure.what() << "\n";
    return 1;
  }
}
