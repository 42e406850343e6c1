// veltra-screens: pictures of the program's screens as text, taken from video memory during
// scripted runs on the sample board, for the README.
//
//   veltra-screens FOLDER                   writes FOLDER/<screen>.txt
//   veltra-screens --check FOLDER [README]  exits 1 when a file (or the README's copy of it)
//                                           differs from what the program shows now
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "pictures.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"

namespace {

namespace fs = std::filesystem;
using veltra::screens::Picture;

constexpr std::string_view kUsage =
    "usage: veltra-screens FOLDER\n"
    "       veltra-screens --check FOLDER [README]\n"
    "Writes FOLDER/<screen>.txt, the program's screens on the sample board as text; with\n"
    "--check, exits 1 when a file (or the README's copy of it) differs from what the program\n"
    "shows now.\n";

void Write(const fs::path& folder, const Picture& picture) {
  std::ofstream out(folder / (picture.name + ".txt"), std::ios::binary);
  out << picture.text;
  if (!out) throw std::runtime_error("cannot write " + picture.name + ".txt");
}

// Whether the picture is current in the folder and, when given, in the README.
bool Current(const fs::path& folder, const fs::path& readme, const Picture& picture) {
  bool current = true;
  fs::path file = folder / (picture.name + ".txt");
  if (veltra::testkit::ReadFileBytes(file) != picture.text) {
    std::cerr << file.string() << " differs from the program's screen; run veltra-screens\n";
    current = false;
  }
  if (!readme.empty() &&
      veltra::testkit::ReadFileBytes(readme).find(picture.text) == std::string::npos) {
    std::cerr << readme.string() << " lacks the current " << picture.name << " screen\n";
    current = false;
  }
  return current;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
      std::cout << kUsage;
      return 0;
    }
    bool check = argc >= 2 && std::string_view(argv[1]) == "--check";
    int first = check ? 2 : 1;
    int operands = argc - first;
    if (operands < 1 || operands > (check ? 2 : 1)) {
      std::cerr << kUsage;
      return 2;
    }
    fs::path folder = argv[first];
    if (!folder.empty() && folder.string().front() == '-') {
      std::cerr << "veltra-screens: unknown option " << folder.string() << "\n" << kUsage;
      return 2;
    }
    fs::path readme = operands == 2 ? fs::path(argv[first + 1]) : fs::path();
    bool all_current = true;
    if (!check) fs::create_directories(folder);
    for (const Picture& picture : veltra::screens::TakePictures()) {
      if (check) {
        all_current = Current(folder, readme, picture) && all_current;
      } else {
        Write(folder, picture);
      }
    }
    return all_current ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cerr << "veltra-screens: " << failure.what() << "\n";
    return 1;
  }
}
