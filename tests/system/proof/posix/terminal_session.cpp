/*
 * Makes sample boards with the board-making program and drives VELTRA on a terminal by sending
 * keys and reading rows of its screen. A session starts the program in the board's folder, either
 * the plain build or one that stops at a chosen record of its pass. ReachMenu must succeed before
 * StartPass, since the key StartPass sends is meant for the replacement menu. Its waits are
 * bounded, so a stalled screen becomes a failed assertion that names the step.
 */
#include "terminal_session.hpp"

#include "built_programs.hpp"
#include "testkit/checks/posix/whole_run_script.hpp"
#include "testkit/held_build.hpp"
#include "testkit/posix/process_run.hpp"

namespace veltra::proof {

using testkit::Selection;

namespace {

using namespace std::chrono_literals;

constexpr const char* kDown = "\x1b[B";
constexpr std::uint8_t kNoDefault = 1;
constexpr std::uint8_t kZmodem = 9;
// The protocol list shows entry e on row 11 + e.
constexpr int kUnknownRow = 11;
// Entry kNoDefault, 1, gives 11 + 1 = 12; the two constants must change together.
constexpr int kNoDefaultRow = 12;

testkit::SpawnOptions InFolder(const std::filesystem::path& folder) {
  testkit::SpawnOptions options;
  options.directory = folder.string();
  options.environment.push_back("PATH=/nonexistent");
  // The run's journals go beside the board, never into a real home folder.
  options.environment.push_back("XDG_STATE_HOME=" + (folder / "state").string());
  return options;
}

}  // namespace

std::filesystem::path WriteSampleBoard(const std::filesystem::path& folder, std::int64_t users,
                                       std::uint16_t record_length) {
  int status = testkit::RunProcess(testkit::built::kMkboard,
                                   {"--users", std::to_string(users), "--record-length",
                                    std::to_string(record_length), folder.string()},
                                   ".", testkit::ThisEnvironment())
                   .exit_code;
  // Throwing stops a test from going on with a board that was not made or only partly made.
  if (status != 0)
    throw std::runtime_error("veltra-mkboard ended with status " + std::to_string(status));
  return folder / "ALLUSERS.DAT";
}

// The same choice that the keys in ReachMenu and StartPass make by hand; change one and the other
// must follow.
Selection SampleSelection() {
  return {.levels = {"New User", "Normal"}, .protocols = {kNoDefault}, .replacement = kZmodem};
}

TerminalSession::TerminalSession(const std::filesystem::path& folder)
    : terminal_(testkit::built::kVeltra, InFolder(folder)) {}

TerminalSession::TerminalSession(const std::filesystem::path& folder, std::int64_t pass_held_at)
    : terminal_(testkit::built::kVeltraHeld, [&] {
        testkit::SpawnOptions options = InFolder(folder);
        options.environment.push_back(testkit::HoldAtVariable(HoldPhase::kPass, pass_held_at));
        return options;
      }()) {}

// False when the row still looks the same after ten seconds.
bool TerminalSession::SendAndAwaitChange(const char* key, int row) {
  return testkit::SendAndAwaitRowChange(terminal_, key, row, 10000ms);
}

::testing::AssertionResult TerminalSession::ReachMenu() {
  // Row 8 carries the heading of both lists, so quoting it shows how far the program got.
  auto failure = [&](const char* what) {
    return ::testing::AssertionFailure()
           << what << "; row 8 shows: " << terminal_.screen().RowText(8);
  };
  if (!terminal_.WaitForText(10, "Reading SECLEVEL.DAT", 10000ms)) {
    return failure("the board was not read");
  }
  // A key ends the second's pause after the board is read; should it come later, the level
  // list takes no action on it.
  terminal_.Send("q");
  if (!terminal_.WaitForText(8, "Please tag security levels to modify", 10000ms)) {
    return failure("no level list");
  }
  // Levels in number order: Twit, New User, Normal, ... This list takes keys typed ahead.
  terminal_.Send(std::string(kDown) + " " + kDown + " \r");
  if (!terminal_.WaitForText(8, "Please tag protocols to modify", 5000ms)) {
    return failure("no protocol list");
  }
  // Here each key waits for its row to change before the next is sent, and the first that shows no
  // change ends the chain. The first blank clears UNKNOWN, which starts out tagged.
  if (!SendAndAwaitChange(" ", kUnknownRow) || !SendAndAwaitChange(kDown, kNoDefaultRow) ||
      !SendAndAwaitChange(" ", kNoDefaultRow)) {
    return failure("the protocol list did not take its keys");
  }
  // A changed row does not say which way its tag went, so the marks themselves are checked.
  if (terminal_.screen().RowText(kUnknownRow).find("( )  ?  UNKNOWN") == std::string::npos ||
      terminal_.screen().RowText(kNoDefaultRow).find("(\u2666)  S  No default") ==
          std::string::npos) {
    return failure("the protocol list shows other tags");
  }
  terminal_.Send("\r");
  if (!terminal_.WaitForText(10, "Choose a replacement protocol:", 5000ms)) {
    return failure("no replacement menu");
  }
  return ::testing::AssertionSuccess();
}

// Returns without waiting for the pass to begin; the caller has to await what it needs on the
// screen.
void TerminalSession::StartPass() {
  terminal_.Send("z");
}

}  // namespace veltra::proof
