#include "choosing/selection.hpp"

#include "choosing/replacement_menu.hpp"
#include "choosing/tag_lists.hpp"
#include "rewrite/update_pass.hpp"

namespace veltra {

RunEnd SelectAndUpdate(Program& program) {
  if (!RunLevelList(program) || !RunProtocolList(program)) return RunEnd::kNothingChosen;
  if (std::optional<RunEnd> end = ChooseReplacement(program)) return *end;
  return RunUpdatePass(program);
}

}  // namespace veltra
