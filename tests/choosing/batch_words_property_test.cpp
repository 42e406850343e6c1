// Batch mode against the screens, on random boards: the selection an operator makes in the
// lists and the menu, given as batch words (names typed as the list shows them, non-ASCII
// ones included), writes the very same user file; where the words name more than one entry,
// or none, the batch run refuses and writes nothing.
//
// CI runs the first kDefaultSeeds seeds. A longer exploring run:
//   VELTRA_PROPERTY_SEEDS=20000 build/tests/test_choosing --gtest_filter='BatchWords*'
// (VELTRA_PROPERTY_FIRST_SEED moves the start); a seed that fails there becomes a named case
// below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/command_runs.hpp"
#include "batch_words_board.hpp"
#include "testkit/board_run.hpp"
#include "testkit/captured_stream.hpp"

namespace veltra::testkit {
namespace {

constexpr std::uint32_t kDefaultSeeds = 300;

std::uint32_t FromEnvironment(const char* name, std::uint32_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? static_cast<std::uint32_t>(std::stoul(value))
                                            : otherwise;
}

struct Outcome {
  int status = 0;
  std::string user_file;
  std::string err;
  bool journal_left = false;
};

Outcome Interactive(const Board& board, const Selection& selection) {
  BoardRun run;
  run.Write(board);
  run.TagInList(selection.level_positions);
  run.TagInList(selection.ProtocolToggles());
  run.Choose(selection.letter);
  Outcome outcome;
  outcome.status = run.Run();
  outcome.user_file = run.After();
  return outcome;
}

Outcome Batch(const Board& board, const BatchWords& words) {
  BoardRun run;
  run.Write(board);
  CommandLine command;
  command.request = CommandRequest::kBatch;
  command.levels = words.levels;
  command.protocols = words.protocols;
  command.replacement = words.replacement;
  command.charset = platform::Utf8Charset(words.typed_as_bytes);
  std::filesystem::path journal = run.folder() / "batch.vjournal";
  command.journal_file = journal.string();
  CapturedStream out;
  CapturedStream err;
  Outcome outcome;
  outcome.status = RunBatch(run.program(), command, out.get(), err.get());
  outcome.user_file = run.After();
  outcome.err = err.Text();
  outcome.journal_left = std::filesystem::exists(journal);
  return outcome;
}

struct Tally {
  int compared = 0;
  int refused = 0;
};

// A board, a selection on it and the words for it: the two runs compared, or the refusal.
void CheckCase(const Board& board, const ShownBoard& shown, const Selection& selection,
               const BatchWords& words, Tally& tally) {
  SCOPED_TRACE(Describe(shown, selection, words));
  Outcome batch = Batch(board, words);
  if (!WordsAreClear(shown, words)) {
    ++tally.refused;
    EXPECT_EQ(batch.status, 2) << batch.err;
    EXPECT_TRUE(batch.user_file == board.UserFileBytes()) << "a refused run wrote";
    EXPECT_FALSE(batch.journal_left);
    return;
  }
  ++tally.compared;
  Outcome screens = Interactive(board, selection);
  ASSERT_EQ(screens.status, 0);
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_TRUE(batch.user_file == screens.user_file) << "batch and screens wrote differently";
}

void CheckSeed(std::uint32_t seed, Tally& tally) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  Board board = RandomBoard(random);
  ShownBoard shown = ShowBoard(board);
  if (shown.levels.empty()) return;
  Selection selection = RandomSelection(random, shown);
  CheckCase(board, shown, selection, WordsFor(random, shown, selection), tally);
}

TEST(BatchWordsProperty, WriteWhatTheScreensWriteOrRefuse) {
  std::uint32_t first = FromEnvironment("VELTRA_PROPERTY_FIRST_SEED", 1);
  std::uint32_t seeds = FromEnvironment("VELTRA_PROPERTY_SEEDS", kDefaultSeeds);
  Tally tally;
  for (std::uint32_t seed = first; seed < first + seeds; ++seed) {
    CheckSeed(seed, tally);
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << seeds << " seeds: " << tally.compared << " compared with the screens, "
            << tally.refused << " refused\n";
  // Both sides of the property are exercised, not one alone.
  if (seeds >= kDefaultSeeds) {
    EXPECT_GT(tally.compared, 0);
    EXPECT_GT(tally.refused, 0);
  }
}

// Cases the exploring run found, written out so that they stay what they were when the
// generator changes.

// Seed 2452: an external protocol shows ? and the menu offers it: --to ? is that protocol,
// never UNKNOWN, as the menu takes it; a name in the two readings of its bytes.
TEST(BatchWordsProperty, Seed2452AQuestionMarkTheMenuOffers) {
  Board board;
  board.AddLevel(0, "Sub\xC3\xA1").AddLevel(60, "SUB\xE1");
  board.SetExternal(1, 'H', "HS/Link")
      .SetExternal(4, '?', "UNKNOWN")
      .SetExternal(8, 'L', "HS/Link");
  for (std::uint8_t code : {0, 10, 11, 14, 18, 25}) {
    board.AddUser({.name = "U" + std::to_string(code), .level = "Sub\xC3\xA1", .protocol = code});
    board.AddUser({.name = "V" + std::to_string(code), .level = "SUB\xE1", .protocol = code});
  }
  ShownBoard shown = ShowBoard(board);
  Selection selection{.level_positions = {0}, .protocol_entries = {10, 11}, .letter = '?'};
  Tally tally;
  CheckCase(
      board, shown, selection,
      {.levels = {TypedGlyphs("Sub\xC3\xA1")}, .protocols = {"aSCIi", "H"}, .replacement = "?"},
      tally);
  CheckCase(
      board, shown, selection,
      {.levels = {"0"}, .protocols = {"aSCIi,H"}, .replacement = "?", .typed_as_bytes = false},
      tally);
  EXPECT_EQ(tally.compared, 2);
}

}  // namespace
}  // namespace veltra::testkit
