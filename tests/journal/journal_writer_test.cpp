// When the journal's entries reach the disk: at least once a second while changes are noted,
// and also when the changes stop coming for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "journal/journal_writer.hpp"
#include "testkit/memory_journal_file.hpp"

namespace veltra::journal {
namespace {

using namespace std::chrono_literals;

struct FileLog {
  std::string bytes;
  int syncs = 0;
};

struct SyncStep {
  const char* what;
  bool note;                            // a change is noted first
  JournalWriter::Clock::duration when;  // after the writer was made
  int syncs_after;                      // syncs so far, the header's included
};

TEST(JournalWriter, ChangesReachTheDiskWithinASecondEvenWhenNoMoreCome) {
  FileLog log;
  JournalWriter::Clock::time_point now{};
  std::string problem;
  JournalWriter writer(std::make_unique<testkit::MemoryJournalFile>(log.bytes, &log.syncs),
                       "test.vjournal", JournalHeader{}, problem, [&now] { return now; });
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_EQ(log.syncs, 1);

  const SyncStep steps[] = {
      {"a change soon after the header waits", true, 100ms, 1},
      {"half a second later it still waits", false, 600ms, 1},
      {"a second after the last sync it goes, though no change came", false, 1100ms, 2},
      {"nothing new: nothing to sync", false, 5s, 2},
      {"a change after a long quiet goes at once", true, 5100ms, 3},
      {"the next one waits its second", true, 5200ms, 3},
      {"and goes when the second is up", false, 6200ms, 4},
  };
  for (const SyncStep& step : steps) {
    now = JournalWriter::Clock::time_point{} + step.when;
    if (step.note) {
      ASSERT_EQ(writer.Note({1, 411, 2, 9}), 0) << step.what;
    } else {
      ASSERT_EQ(writer.SyncIfDue(), 0) << step.what;
    }
    EXPECT_EQ(log.syncs, step.syncs_after) << step.what;
  }
  EXPECT_EQ(writer.entries(), 3);
}

// A change noted once the journal is closed is not in it: the caller must not make it.
TEST(JournalWriter, NotesNothingOnceFinished) {
  std::string bytes;
  std::string problem;
  JournalWriter writer(std::make_unique<testkit::MemoryJournalFile>(bytes), "test.vjournal",
                       JournalHeader{}, problem);
  ASSERT_EQ(writer.Note({1, 411, 2, 9}), 0);
  ASSERT_EQ(writer.Finish(), 0);
  const std::string finished = bytes;
  EXPECT_NE(writer.Note({2, 2 * 411, 2, 9}), 0);
  EXPECT_NE(writer.Complete(), 0);
  EXPECT_EQ(bytes, finished);
}

}  // namespace
}  // namespace veltra::journal
