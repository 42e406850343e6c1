#include "frame/video.hpp"

#include <cstdint>

namespace veltra {

using platform::Machine;

namespace {

// Stores a text cell by cell; `attribute` < 0 keeps the attributes on the screen. A page
// above 3 writes nothing, and nothing lands outside video memory.
void StoreText(Machine& machine, std::string_view text, int page, int row, int column,
               int attribute) {
  if (static_cast<unsigned>(page) > 3 || text.empty()) return;
  long offset = static_cast<long>(row - 1) * 160 + static_cast<long>(column - 1) * 2 +
                static_cast<long>(page) * static_cast<long>(Machine::kPageBytes);
  auto& video = machine.video();
  for (char c : text) {
    if (offset >= 0 && offset + 1 < static_cast<long>(video.size())) {
      video[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(c);
      if (attribute >= 0) {
        video[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(attribute & 0xFF);
      }
    }
    offset += 2;
  }
}

}  // namespace

void WriteCells(Machine& machine, std::string_view text, int page, int row, int column,
                int attribute) {
  StoreText(machine, text, page, row, column, attribute & 0xFF);
}

void WriteChars(Machine& machine, std::string_view text, int page, int row, int column) {
  StoreText(machine, text, page, row, column, -1);
}

}  // namespace veltra
