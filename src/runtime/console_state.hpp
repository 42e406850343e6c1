// What the screen routines keep between calls: the colour pair, the attribute of the pair
// last selected, the title box's lines and the key prompt's variables.
#pragma once

#include <array>
#include <string>

namespace veltra {

struct ConsoleState {
  int fore_colour = 7;
  int back_colour = 0;
  int current_attribute = 0x07;
  std::array<std::string, 3> title_lines{};
  std::string accepted_letters;
  std::string key_pressed;
  bool escape_flag = false;
};

}  // namespace veltra
