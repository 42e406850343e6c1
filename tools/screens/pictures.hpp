// The pictures of the program's screens that the README shows: scripted runs on the sample
// board that scripts/run-sample also uses, each pictured at one moment.
#pragma once

#include <string>
#include <vector>

namespace veltra::screens {

struct Picture {
  std::string name;  // the file name without ".txt"
  std::string text;
};

// Runs the program once per picture, each time on a fresh copy of the board.
std::vector<Picture> TakePictures();

}  // namespace veltra::screens
