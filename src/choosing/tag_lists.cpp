#include "choosing/tag_lists.hpp"

#include <string>

#include "choosing/list_view.hpp"
#include "console/painting.hpp"
#include "platform/pc_keys.hpp"
#include "reports/error_trap.hpp"
#include "runtime/text_services.hpp"
#include "runtime/video.hpp"

namespace veltra {

namespace {

constexpr int kLevelListLeft = 32;
constexpr int kLevelListWidth = 14;
constexpr int kProtocolListLeft = 28;
constexpr int kProtocolListWidth = 22;
constexpr char kTagMark = 4;  // the diamond

void ShowListScreen(Program& program, const char* title, int left, int width,
                    const char* help_line) {
  program.console.Locate(8, std::nullopt);
  SetColours(program.console, program.screen, kHighlightText);
  PrintCentred(program.console, title);
  DrawListBox(program, kListTop, left, kListHeight, width);
  program.console.Locate(22, 2);
  SetColours(program.console, program.screen, kReverseText);
  program.console.Write(help_line);
}

void PaintLevelPage(Program& program, const ListView& view) {
  const RunState& run = program.run;
  for (int k = 1; k <= kListHeight; ++k) {
    int e = view.window_offset + k;
    // Rows past the last level (and past the end of the list itself) show blanks.
    // Every row is painted whole, so a level with an empty name leaves nothing of the level
    // that stood there on the page before.
    std::string text = e <= run.last_level
                           ? PadOrCut(run.level_list[static_cast<std::size_t>(e)], kLevelListWidth)
                           : std::string(kLevelListWidth, ' ');
    WriteCells(program.machine, text, 0, kListTop + k, kLevelListLeft + 1,
               ListRowAttribute(k == view.cursor_row));
  }
  SetColours(program.console, program.screen, kHighlightText);
}

void PaintProtocolPage(Program& program, const ListView& view) {
  const RunState& run = program.run;
  for (int k = 1; k <= kListHeight; ++k) {
    int e = view.window_offset + k;
    program.failure.element_index = e;
    std::string text;
    if (e <= run.last_protocol) {
      const ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(e)];
      text = std::string(" (") + (entry.tagged ? kTagMark : ' ') + ")  " + entry.letter + "  " +
             entry.name;
    }
    WriteCells(program.machine, PadOrCut(text, kProtocolListWidth), 0, kListTop + k,
               kProtocolListLeft + 1, ListRowAttribute(k == view.cursor_row));
  }
  SetColours(program.console, program.screen, kHighlightText);
}

// The run ends unchanged; false for the caller to pass on.
bool EndWithNothingChosen(Program& program, const char* message) {
  program.console.Locate(12, std::nullopt);
  PrintCentred(program.console, message);
  return false;
}

// The key the security-level list acts on: the next one typed, taken in turn, so keys typed
// ahead are all acted on. A key code of 0 (left by Ctrl-Break) reads as scan code 46h.
std::uint8_t NextLevelListKey(platform::Machine& machine) {
  machine.WaitUntilKeyPending();
  platform::KeyStroke key = *machine.ReadPendingKey();
  if (key.character == 0 && key.scan == 0) return 0x46;
  return key.scan;
}

// The key the protocol list acts on: keys typed ahead are dropped, and the cursor waits at
// the bottom right of the frame.
std::uint8_t NextProtocolListKey(Program& program) {
  platform::Machine& machine = program.machine;
  machine.FlushKeys();
  machine.cursor() = {24, 79, true};
  platform::KeyStroke key = machine.WaitForKey();
  machine.cursor().visible = false;
  return key.scan;
}

// The keys of a list until ENTER: movement keys repaint the page, SPACE asks `toggle`
// whether the highlighted entry changed (and so needs repainting).
template <typename NextKey, typename Paint, typename Toggle>
void RunKeyLoop(int last_index, NextKey next_key, Paint paint, Toggle toggle) {
  ListView view;
  paint(view);
  for (;;) {
    std::uint8_t scan = next_key();
    if (MoveInList(view, scan, last_index)) {
      paint(view);
    } else if (scan == platform::pc_key::kSpace.scan) {
      if (toggle(view.highlighted())) paint(view);
    } else if (scan == platform::pc_key::kEnter.scan) {
      return;
    }
  }
}

}  // namespace

void ToggleLevel(Program& program, int e) {
  Selection& selection = program.selection;
  std::string& entry = program.run.level_list[static_cast<std::size_t>(e)];
  if (entry.size() < 2) entry.resize(2, ' ');
  bool& tagged = selection.level_tagged[static_cast<std::size_t>(e)];
  if (entry[1] == ' ') {
    entry[1] = kTagMark;
    tagged = true;
    selection.levels_tagged += 1;
  } else {
    entry[1] = ' ';
    tagged = false;
    selection.levels_tagged -= 1;
  }
}

bool RunLevelList(Program& program) {
  RunState& run = program.run;
  ShowListScreen(program, "Please tag security levels to modify", kLevelListLeft, kLevelListWidth,
                 "    Arrows, PgUp, PgDn = Scroll       [SPACE] = toggle      [ENTER] = done   ");
  RunKeyLoop(
      run.last_level, [&] { return NextLevelListKey(program.machine); },
      [&](const ListView& view) { PaintLevelPage(program, view); },
      [&](int e) {
        if (e < 0 || e > run.last_level) return false;
        ToggleLevel(program, e);
        return true;
      });
  ClearRows(program.console, 7, 23);
  if (program.selection.levels_tagged == 0) {
    return EndWithNothingChosen(program, "NO SECURITY LEVELS CHOSEN - EXITING WITH NO CHANGES");
  }
  return true;
}

bool RunProtocolList(Program& program) {
  RunState& run = program.run;
  ShowListScreen(program, "Please tag protocols to modify", kProtocolListLeft, kProtocolListWidth,
                 "  Arrows, PgUp, PgDn = Scroll        [SPACE] = toggle        [ENTER] = done  ");
  RunKeyLoop(
      run.last_protocol, [&] { return NextProtocolListKey(program); },
      [&](const ListView& view) { PaintProtocolPage(program, view); },
      [&](int e) {
        program.failure.element_index = e;
        if (e < 0 || e > run.last_protocol) return false;
        ProtocolEntry& entry = run.protocol_table[static_cast<std::size_t>(e)];
        // An unassigned external slot cannot be tagged.
        if (entry.letter == " ") return false;
        entry.tagged = !entry.tagged;
        return true;
      });
  ClearRows(program.console, 7, 23);
  int tagged = 0;
  for (int e = 0; e <= run.last_protocol; ++e) {
    if (run.protocol_table[static_cast<std::size_t>(e)].tagged) ++tagged;
  }
  if (tagged == 0) {
    return EndWithNothingChosen(program, "NO PROTOCOLS CHOSEN - EXITING WITH NO CHANGES");
  }
  return true;
}

}  // namespace veltra
