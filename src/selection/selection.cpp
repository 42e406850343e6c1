/*
 * Runs the steps in a fixed order, because the update pass needs the tags and replacement chosen
 * before it.
 */
#include "selection/selection.hpp"

#include "selection/replacement_menu.hpp"
#include "selection/tag_lists.hpp"
#include "selection/update_pass.hpp"

namespace veltra {

void SelectAndUpdate(Program& program) {
  RunLevelList(program);
  RunProtocolList(program);
  ChooseReplacement(program);
  RunUpdatePass(program);
}

}  // namespace veltra
