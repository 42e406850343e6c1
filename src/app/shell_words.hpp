// Words of a command VELTRA suggests, quoted for the shell of the host, so that a line pasted
// into it runs that very command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltra {

// The word as the host's shell reads it back, in printable ASCII only; nullopt when no form
// pasted into the shell gives the word exactly.
std::optional<std::string> ShellWord(std::string_view word);

// Why a word could not be given in a form to paste, for the operator who must type it.
std::string_view UnpastableWordCaution();

}  // namespace veltra
