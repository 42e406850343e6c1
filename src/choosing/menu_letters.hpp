// Which letters the replacement menu offers and which entry a letter chooses: the one rule
// that the menu on the screen and a batch run's --to both follow.
#pragma once

#include <string>
#include <string_view>

#include "runtime/program.hpp"

namespace veltra {

// The letter of menu entry `index` as painting the menu leaves it: an empty letter, or one
// past Z, becomes a single blank, stored in the table.
void SettleMenuLetter(RunState& run, int index);
// Whether the menu offers entry `index` under its letter (one from the digit zero to Z).
bool MenuOffers(const RunState& run, int index);
// Settles the letters of entries 1 to last_protocol and returns those the menu offers, in
// entry order (what the menu's prompt accepts).
std::string OfferedLetters(RunState& run);
// The entry an accepted key chooses: the lowest index from 1 to last_protocol that shows it,
// so that an external protocol sharing a built-in's letter is never chosen by it; 0 when no
// entry shows it.
int MenuChoice(const RunState& run, std::string_view key);

}  // namespace veltra
