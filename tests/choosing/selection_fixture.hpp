// A program ready for the operator's choices: protocol table built, levels loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/main_sequence.hpp"
#include "reports/error_trap.hpp"
#include "runtime/text_services.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra::testkit {

struct SelectionProgram : ScriptedProgram {
  explicit SelectionProgram(const std::vector<std::string>& level_names = {}, bool colour = true)
      : ScriptedProgram(colour) {
    StartUp(program);
    OpenTitleScreen(program);
    RunState& run = program.run;
    run.last_level = static_cast<int>(level_names.size()) - 1;
    for (std::size_t i = 0; i < level_names.size(); ++i) {
      run.level_list[i] = "( )-" + PadOrCut(level_names[i], 10);
    }
  }

  // Runs a list or the menu until it comes back with the run going on (-1), ends the run
  // unchanged (0, shut down as the entry does), ends it in a report (its exit status) or waits
  // for a key the script does not hold (-2).
  template <typename Routine>
  int Run(Routine routine) {
    try {
      bool ended = false;
      int status = RunToEnd([&](Program& p) {
        ended = Ends(routine(p));
        if (ended) ShutDown(p);
      });
      return ended ? 0 : status;
    } catch (const platform::ScriptExhausted&) {
      return -2;
    }
  }

 private:
  static bool Ends(bool goes_on) { return !goes_on; }
  static bool Ends(const std::optional<RunEnd>& end) { return end.has_value(); }
};

inline std::vector<std::string> NumberedLevels(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Level" + std::to_string(i));
  return names;
}

}  // namespace veltra::testkit
