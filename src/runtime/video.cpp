#include "runtime/video.hpp"

#include <algorithm>
#include <cstdint>

namespace veltra {

using platform::Machine;

namespace {

// Stores a text cell by cell; `attribute` < 0 keeps the attributes on the screen. A page
// above 3 writes nothing, and nothing lands outside video memory: the text is cut to the
// cells that lie inside it once, before the copy.
void StoreText(Machine& machine, std::string_view text, int page, int row, int column,
               int attribute) {
  if (static_cast<unsigned>(page) > 3 || text.empty()) return;
  long offset = static_cast<long>(row - 1) * 160 + static_cast<long>(column - 1) * 2 +
                static_cast<long>(page) * static_cast<long>(Machine::kPageBytes);
  auto& video = machine.video();
  // Character i goes to offset + 2i, which must leave room for its attribute byte.
  long room = static_cast<long>(video.size()) - 2 - offset;
  if (room < 0) return;
  long first = offset < 0 ? (-offset + 1) / 2 : 0;
  long last = std::min<long>(static_cast<long>(text.size()), room / 2 + 1);
  if (first >= last) return;
  std::uint8_t* cell = video.data() + offset + 2 * first;
  for (long i = first; i < last; ++i, cell += 2) {
    cell[0] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    if (attribute >= 0) cell[1] = static_cast<std::uint8_t>(attribute & 0xFF);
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
