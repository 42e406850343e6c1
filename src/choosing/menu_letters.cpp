#include "choosing/menu_letters.hpp"

namespace veltra {

namespace {

const ProtocolEntry& Entry(const RunState& run, int index) {
  return run.protocol_table[static_cast<std::size_t>(index)];
}

}  // namespace

void SettleMenuLetter(RunState& run, int index) {
  std::string& letter = run.protocol_table[static_cast<std::size_t>(index)].letter;
  // A letter past Z is blanked; one below the digit zero stays, unoffered.
  if (letter.empty() || static_cast<unsigned char>(letter[0]) > 'Z') letter = " ";
}

bool MenuOffers(const RunState& run, int index) {
  const std::string& letter = Entry(run, index).letter;
  return !letter.empty() && MenuOffersLetter(letter[0]);
}

std::string OfferedLetters(RunState& run) {
  std::string letters;
  for (int i = 1; i <= run.last_protocol; ++i) {
    SettleMenuLetter(run, i);
    if (MenuOffers(run, i)) letters += Entry(run, i).letter;
  }
  return letters;
}

int MenuChoice(const RunState& run, std::string_view key) {
  for (int i = 1; i <= run.last_protocol; ++i) {
    if (Entry(run, i).letter == key) return i;
  }
  return 0;
}

}  // namespace veltra
