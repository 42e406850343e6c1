#include "choosing/selection.hpp"

#include "choosing/replacement_menu.hpp"
#include "choosing/tag_lists.hpp"
#include "rewrite/update_pass.hpp"

namespace veltra {

void SelectAndUpdate(Program& program) {
  RunLevelList(program);
  RunProtocolList(program);
  ChooseReplacement(program);
  RunUpdatePass(program);
}

}  // namespace veltra
