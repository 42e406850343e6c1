#include "pictures.hpp"

#include <functional>
#include <stdexcept>

#include "app/entry.hpp"
#include "capture_host.hpp"
#include "platform/host_dos.hpp"
#include "platform/pc_keys.hpp"
#include "runtime/program.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/board_sample.hpp"
#include "testkit/boards/scratch_folder.hpp"

namespace veltra::screens {

namespace {

using platform::ScriptedHost;
namespace pc_key = platform::pc_key;

// Levels in number order: Twit, New User, Normal, Verified, ... Tag Normal and Verified.
void TagLevels(ScriptedHost& host) {
  for (auto key : {pc_key::kDown, pc_key::kDown, pc_key::kSpace, pc_key::kDown, pc_key::kSpace}) {
    host.Type(key);
  }
}
// UNKNOWN is tagged already; add Xmodem, the third entry.
void TagProtocols(ScriptedHost& host) {
  for (auto key : {pc_key::kDown, pc_key::kDown, pc_key::kSpace}) host.Type(key);
}
void UpToTheMenu(ScriptedHost& host) {
  TagLevels(host);
  host.Type(pc_key::kEnter);
  TagProtocols(host);
  host.Type(pc_key::kEnter);
}
void ChooseZmodem(ScriptedHost& host) {
  UpToTheMenu(host);
  host.TypeText("z");
}

struct Script {
  const char* name;
  Moment moment;
  std::function<void(ScriptedHost&)> keys;
  bool without_levels = false;  // the board lacks SECLEVEL.DAT
};

constexpr int kPassRecords = 137;

const Script kScripts[] = {
    {"start", Moment::kStartPause, [](ScriptedHost&) {}},
    {"levels", Moment::kWaiting, TagLevels},
    {"protocols", Moment::kWaiting,
     [](ScriptedHost& host) {
       TagLevels(host);
       host.Type(pc_key::kEnter);
       TagProtocols(host);
     }},
    {"menu", Moment::kWaiting, UpToTheMenu},
    {"pass", Moment::kDuringPass, ChooseZmodem},
    {"complete", Moment::kEnd, ChooseZmodem},
    {"error", Moment::kEnd, [](ScriptedHost&) {}, true},
};

std::string Take(const Script& script) {
  testkit::TemporaryFolder folder;
  testkit::Board board = testkit::SampleBoard({});
  if (script.without_levels) board.levels_raw.omit = true;
  board.WriteTo(folder.path());

  CaptureHost host(script.moment, kPassRecords);
  platform::Machine machine(host);
  host.Watch(machine);
  platform::HostDos dos({}, folder.path().string());
  Program program(machine, dos);
  // A window of one record: the picture during the pass is taken at the record it names.
  program.options.pass_window_bytes = 1;
  script.keys(host);
  try {
    RunProgram(program);
  } catch (const platform::ScriptExhausted&) {
    // The run waits for the operator: the picture is taken.
  }
  if (script.moment == Moment::kEnd) host.Take(machine);
  if (!host.picture()) throw std::runtime_error(std::string("no picture of ") + script.name);
  return *host.picture();
}

}  // namespace

std::vector<Picture> TakePictures() {
  std::vector<Picture> pictures;
  for (const Script& script : kScripts) pictures.push_back({script.name, Take(script)});
  return pictures;
}

}  // namespace veltra::screens
