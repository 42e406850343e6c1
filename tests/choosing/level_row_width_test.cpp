// A security level whose name is empty is read as a line one cell short of the others; the
// list still paints it 14 cells wide, so nothing of the line painted there before stays.
#include <gtest/gtest.h>

#include "choosing/tag_lists.hpp"
#include "platform/pc_keys.hpp"
#include "selection_fixture.hpp"

namespace veltra {
namespace {

using testkit::NumberedLevels;
using testkit::SelectionProgram;

// The line the security-level reader makes of a level without a name: the "( )-" frame and
// the nine blanks that follow every name.
const std::string kNamelessLine = "( )-" + std::string(9, ' ');

TEST(LevelRowWidth, ALevelWithAnEmptyNameIsPaintedFourteenCellsWide) {
  // Level 8 has no name and comes to row 1 after a page down, where Level0's line stood.
  SelectionProgram p(NumberedLevels(16));
  p.program.run.level_list[8] = kNamelessLine;
  p.program.run.level_list[0] = "( )-Level0xxxxx";
  p.host.Type(platform::pc_key::kPageDown);
  EXPECT_EQ(p.Run(RunLevelList), -2);
  EXPECT_EQ(p.Text(11, 33, 46), "( )-" + std::string(10, ' '));
  // The highlight bar, on the nameless line, covers all of it.
  EXPECT_EQ(p.Attribute(11, 46), p.Attribute(11, 33));
}

}  // namespace
}  // namespace veltra
