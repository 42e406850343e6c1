/*
 * Checks the prompt for a letter, the timed pause and the tone against a scripted host, which
 * supplies the keys and the clock and records the tones. PromptKey takes its accepted letters from
 * the screen state and answers there too, through key_pressed and escape_flag, so the letters must
 * be set before the call.
 */
#include <gtest/gtest.h>

#include "console/keyboard.hpp"
#include "platform/pc_keys.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra {
namespace {

namespace key = platform::pc_key;
using testkit::ScriptedProgram;

TEST(PromptKey, EscapeCancelsWithoutEcho) {
  ScriptedProgram scripted;
  scripted.program.console.Locate(23, 43);
  scripted.host.Type(key::kEscape);
  scripted.program.screen.accepted_letters = "XZ";
  PromptKey(scripted.program.console, scripted.program.screen);
  EXPECT_TRUE(scripted.program.screen.escape_flag);
  // Escape ends the prompt without being an accepted letter, and leaves the letters in place; a
  // successful choice empties them.
  EXPECT_EQ(scripted.program.screen.accepted_letters, "XZ");
  EXPECT_EQ(scripted.machine.CharacterAt(23, 43), ' ');
  EXPECT_FALSE(scripted.machine.cursor().visible);
}

TEST(PromptKey, OnlyAcceptedLettersAreTakenInUpperCase) {
  ScriptedProgram scripted;
  scripted.program.console.Locate(23, 43);
  // The q and the Up key are read and passed over; x matches X without regard to case and is
  // echoed as the capital.
  scripted.host.TypeText("q");
  scripted.host.Type(key::kUp);
  scripted.host.TypeText("x");
  scripted.program.screen.accepted_letters = "XZ";
  PromptKey(scripted.program.console, scripted.program.screen);
  EXPECT_EQ(scripted.program.screen.key_pressed, "X");
  EXPECT_EQ(scripted.program.screen.accepted_letters, "");
  EXPECT_FALSE(scripted.program.screen.escape_flag);
  EXPECT_EQ(scripted.Text(23, 43, 44), "X ");
  EXPECT_EQ(scripted.machine.cursor().column, 44);
  EXPECT_EQ(scripted.host.keys_left(), 0u);
}

TEST(PromptKey, WithoutAcceptedLettersAnyKeyIsTakenAsItIs) {
  ScriptedProgram scripted;
  scripted.host.TypeText("q");
  scripted.host.Type(key::kUp);
  PromptKey(scripted.program.console, scripted.program.screen);
  EXPECT_EQ(scripted.program.screen.key_pressed, "q");
  PromptKey(scripted.program.console, scripted.program.screen);
  // A key without a character comes back as one zero byte. The string is built by count because a
  // plain "\0" literal would convert to an empty string.
  EXPECT_EQ(scripted.program.screen.key_pressed, std::string(1, '\0'));
}

TEST(PauseSeconds, LastsItsTimeUnlessAKeyEndsIt) {
  ScriptedProgram scripted;
  PauseSeconds(scripted.program.machine, 15);
  EXPECT_NEAR(scripted.host.elapsed(), 15.0, 0.1);

  ScriptedProgram interrupted;
  interrupted.host.TypeAfter(3.0, key::kSpace);
  interrupted.host.TypeAfter(0.05, key::kEnter);  // typed right after: stays for later
  PauseSeconds(interrupted.program.machine, 15);
  EXPECT_GE(interrupted.host.elapsed(), 3.0);
  // The margin allows 0.1 second and one tick of the PC clock, which runs at about 18.2 ticks a
  // second.
  EXPECT_LE(interrupted.host.elapsed(), 3.0 + 0.1 + 1 / 18.2);
  // The pause uses up the Space that ended it and no more, so the Enter typed just after is still
  // there for the next reader.
  EXPECT_EQ(interrupted.machine.ReadPendingKey(), key::kEnter);
  EXPECT_EQ(interrupted.machine.ReadPendingKey(), std::nullopt);
}

TEST(PauseSeconds, ZeroReturnsAtOnceAndLeavesTheKey) {
  ScriptedProgram scripted;
  scripted.host.TypeAhead(key::kEnter);
  scripted.machine.PeekKey();
  // With no time to wait, the keyboard is left alone, so the waiting Enter does not get lost.
  PauseSeconds(scripted.program.machine, 0);
  EXPECT_EQ(scripted.host.elapsed(), 0.0);
  EXPECT_EQ(scripted.machine.ReadPendingKey(), key::kEnter);
}

TEST(PauseSeconds, TheClockWrappingPastNinetyNineSecondsCountsAsOneChange) {
  // Starting at 99.5 makes the seconds go from 99 back to 0 inside the pause; two changes of
  // second must still end it near 101.5.
  platform::ScriptedHost host(true, 99.5);
  platform::Machine machine(host);
  PauseSeconds(machine, 2);
  EXPECT_NEAR(host.now(), 101.5, 0.1);
}

TEST(PlayTone, SoundsForTwoClockTicks) {
  ScriptedProgram scripted;
  PlayTone(scripted.program.machine, 660);
  ASSERT_EQ(scripted.host.tones().size(), 1u);
  EXPECT_EQ(scripted.host.tones()[0].frequency_hz, 660);
  EXPECT_EQ(scripted.host.tones()[0].clock_ticks, 2);
}

}  // namespace
}  // namespace veltra
