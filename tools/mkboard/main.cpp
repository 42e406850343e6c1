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
    "usage: veltra-mkboard [--users N] [--seed S] [--record-length L] [--absolute] FOLDER\n"
    "Writes a sample board into FOLDER (created when missing). MAKEWILD.DAT stores .\\ as\n"
    "the user-file folder, so the board, copied anywhere, stands alone: the program finds\n"
    "ALLUSERS.DAT beside MAKEWILD.DAT when started in the board's folder. --absolute stores\n"
    "FOLDER made absolute instead (59 characters or fewer).\n";

std::int64_t NumberArgument(std::string_view option, const char* text, std::int64_t low,
                            std::int64_t high) {
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) {
    throw std::invalid_argument(std::string(option) + " wants a number from " +
                                std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    veltra::testkit::SampleOptions options;
    std::filesystem::path folder;
    bool absolute = false;
    for (int i = 1; i < argc; ++i) {
      std::string_view argument = argv[i];
      bool has_value = i + 1 < argc;
      if (argument == "--help" || argument == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (argument == "--users" && has_value) {
        options.users = NumberArgument(argument, argv[++i], 0, 100'000'000);
      } else if (argument == "--seed" && has_value) {
        options.seed = static_cast<std::uint64_t>(
            NumberArgument(argument, argv[++i], 0, std::numeric_limits<std::int64_t>::max()));
      } else if (argument == "--record-length" && has_value) {
        options.record_length =
            static_cast<std::uint16_t>(NumberArgument(argument, argv[++i], 412, 32767));
      } else if (argument == "--absolute") {
        absolute = true;
      } else if (!argument.starts_with("-") && folder.empty()) {
        folder = argument;
      } else {
        std::cerr << kUsage;
        return 2;
      }
    }
    if (folder.empty()) {
      std::cerr << kUsage;
      return 2;
    }
    std::filesystem::create_directories(folder);
    folder = std::filesystem::absolute(folder).lexically_normal();
    std::string stored = ".\\";
    if (absolute) {
      stored = folder.string();
      if (!stored.ends_with('/')) stored += '/';
    }
    veltra::testkit::Board board = veltra::testkit::SampleBoard(options);
    board.user_folder = stored;
    board.WriteTo(folder);
    std::cout << "sample board with " << options.users << " users written to " << folder.string()
              << " (user-file folder " << stored << ")\n";
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "veltra-mkboard: " << failure.what() << "\n";
    return 1;
  }
}
