// The built program in a pseudo-terminal on a sample board written by veltra-mkboard, taken
// through the two tag lists to the replacement menu, ready to start the pass.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/checks/user_records.hpp"

namespace veltra::proof {

using Clock = std::chrono::steady_clock;

// Whether this test program was built with AddressSanitizer, as the program under test then
// is too: it runs several times slower, so the large boards are made smaller.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// Writes a sample board of `users` user records into the folder; the user file's path.
// The board is written by this build's veltra-mkboard.
std::filesystem::path WriteSampleBoard(const std::filesystem::path& folder, std::int64_t users,
                                       std::uint16_t record_length = 512);

// What the session picks on a sample board: the levels New User and Normal, the protocol No
// default alone (UNKNOWN untagged, so no code of an external slot is picked whichever slots
// the board offers), and Zmodem as the replacement.
testkit::Selection SampleSelection();

class TerminalSession {
 public:
  // This build's program, started in the folder.
  explicit TerminalSession(const std::filesystem::path& folder);
  // The test build, which holds its pass still as it comes to `record`
  // (PtyTerminal::WaitUntilHeld, Release).
  TerminalSession(const std::filesystem::path& folder, std::int64_t pass_held_at);

  // Makes the session's choices in the two lists and waits for the replacement menu.
  ::testing::AssertionResult ReachMenu();
  // Types the replacement's letter, which starts the pass.
  void StartPass();

  testkit::PtyTerminal& terminal() { return terminal_; }

 private:
  // Sends a key to the protocol list and waits until the row shows its effect: that list
  // drops keys typed before it is ready for them.
  bool SendAndAwaitChange(const char* key, int row);

  testkit::PtyTerminal terminal_;
};

}  // namespace veltra::proof
