// The board keeps running while the pass works: other bytes of the user records change on disk
// under the program. None of those changes may be lost, which a program that wrote the whole
// record back from its buffer would do to every change made between its read and its write.
// Each case runs on a local disk, where the pass maps the file, and on what the program takes
// for a network file system, where it reads copies and writes each byte with a positioned write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "app/entry.hpp"
#include "board_node.hpp"
#include "platform/posix/dos_posix.hpp"
#include "platform/posix/owned_descriptor.hpp"
#include "terminal_session.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/board_sample.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/posix/file_system_kinds.hpp"
#include "testkit/program_fixture.hpp"

namespace veltra::proof {
namespace {

using testkit::kMixedRecord;
using testkit::MixedBoard;
using testkit::MixedSelection;
using testkit::Operation;
using testkit::PickedRecords;
using testkit::RewrittenThrough;
using testkit::Selection;
using testkit::TypeMixedSelection;

// Bytes of a user record that the selection does not read: a running board rewrites them
// (times, counters) while the pass goes on.
constexpr std::pair<std::size_t, std::size_t> kFreeRanges[] = {{30, 124}, {135, 411}};
// Beyond the protocol byte, up to the end of the record.
constexpr std::size_t kAfterProtocol = 412;

// The changes another writer made, by file offset: the last value written at each.
using Changes = std::map<std::size_t, char>;

std::string WithChanges(std::string file, const Changes& changes) {
  for (const auto& [offset, value] : changes) file[offset] = value;
  return file;
}

// Offsets whose value in `after` is not the one the other writer left.
std::vector<std::size_t> LostChanges(const std::string& after, const Changes& changes) {
  std::vector<std::size_t> lost;
  for (const auto& [offset, value] : changes) {
    if (offset >= after.size() || after[offset] != value) lost.push_back(offset);
  }
  return lost;
}

// The cases run once for each kind of file system, the DOS services told which it is.
class ConcurrentWriter : public ::testing::TestWithParam<platform::FileSystemKind> {
 protected:
  void OnTheFileSystem(testkit::BoardRun& run) const { testkit::OnFileSystem(run, GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(FileSystems, ConcurrentWriter,
                         ::testing::ValuesIn(testkit::kFileSystemKinds),
                         [](const auto& info) { return testkit::FileSystemKindName(info.param); });

// A protocol the selection does not pick, so the pass never decides on a node's byte.
std::uint8_t UnpickedProtocol(const Selection& selection) {
  std::uint8_t other = 1;
  while (selection.protocols.count(other) != 0 || other == selection.replacement) ++other;
  return other;
}

// Right before the program writes a picked record's protocol byte, the bytes next to it and
// one further away change on disk, and in every third record the protocol byte itself; they
// stay so. A program that wrote back the record it had read would put the old bytes back; one
// that wrote two bytes, or the byte one off, would overwrite a neighbour; one that wrote the
// byte without a look at it just before would overwrite the node's protocol.
TEST_P(ConcurrentWriter, AByteChangedBetweenTheReadAndTheRewriteOfARecordStays) {
  testkit::BoardRun run;
  OnTheFileSystem(run);
  testkit::Board board = MixedBoard();
  const std::vector<std::int64_t> picked =
      PickedRecords(board.UserFileBytes(), kMixedRecord, MixedSelection());
  const char other = static_cast<char>(UnpickedProtocol(MixedSelection()));
  Changes changes;
  for (std::size_t n = 1; n <= picked.size(); ++n) {
    std::size_t record = static_cast<std::size_t>(picked[n - 1]) * kMixedRecord;
    run.faulty.BeforeNth(Operation::kWrite, static_cast<int>(n), [&, record, n] {
      std::fstream file(run.user_file, std::ios::binary | std::ios::in | std::ios::out);
      auto put = [&](std::size_t offset, char value) {
        file.seekp(static_cast<std::streamoff>(offset));
        file.put(value);
        changes[offset] = value;
      };
      for (std::size_t offset : {record + 410, record + 412, record + 200}) {
        put(offset, static_cast<char>(0xA0 + n));
      }
      if (n % 3 == 0) put(record + 411, other);
    });
  }
  TypeMixedSelection(run);
  EXPECT_EQ(run.Run(board), 0);
  std::string after = run.After();
  EXPECT_EQ(changes.size(), 3 * picked.size() + picked.size() / 3);
  EXPECT_EQ(LostChanges(after, changes), std::vector<std::size_t>{});
  EXPECT_TRUE(RewrittenThrough(WithChanges(run.before, changes), after, kMixedRecord,
                               MixedSelection(), picked.back()));
}

// Another writer on its own descriptor, as the board's own programs would be: it keeps
// rewriting free bytes of the records just ahead of the pass (it finds the pass by the last
// protocol byte rewritten), and now and then of any record, until it is stopped.
class BoardWriter {
 public:
  BoardWriter(const std::filesystem::path& user_file, std::size_t record_length,
              std::vector<std::int64_t> targets, std::uint8_t replacement)
      : file_(::open(user_file.c_str(), O_RDWR | O_CLOEXEC)),
        record_length_(record_length),
        targets_(std::move(targets)),
        replacement_(static_cast<char>(replacement)) {}

  // Writes until the token asks it to stop; what it wrote, by offset.
  Changes Run(const std::stop_token& stop) {
    Changes changes;
    std::mt19937 generator(7);
    std::int64_t records = static_cast<std::int64_t>(targets_.back());
    while (!stop.stop_requested() && file_) {
      std::size_t ahead = Frontier();
      for (std::size_t i = ahead; i < std::min(ahead + 3, targets_.size()); ++i) {
        Change(targets_[i], generator, changes);
      }
      Change(1 + static_cast<std::int64_t>(generator() % records), generator, changes);
    }
    return changes;
  }
  bool open() const { return static_cast<bool>(file_); }
  // How many bytes it has written so far.
  int writes() const { return writes_; }

 private:
  // The first target not rewritten yet: the pass rewrites them in file order.
  std::size_t Frontier() const {
    std::size_t low = 0;
    std::size_t high = targets_.size();
    while (low < high) {
      std::size_t middle = (low + high) / 2;
      char code = 0;
      off_t at =
          static_cast<off_t>(static_cast<std::size_t>(targets_[middle]) * record_length_ + 411);
      if (::pread(file_.get(), &code, 1, at) == 1 && code == replacement_) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  void Change(std::int64_t record, std::mt19937& generator, Changes& changes) {
    std::size_t free_bytes = 0;
    for (auto [first, last] : kFreeRanges) free_bytes += last - first;
    free_bytes += record_length_ - kAfterProtocol;
    std::size_t pick = generator() % free_bytes;
    std::size_t offset = kAfterProtocol + pick;
    for (auto [first, last] : kFreeRanges) {
      if (pick < last - first) {
        offset = first + pick;
        break;
      }
      pick -= last - first;
    }
    offset += static_cast<std::size_t>(record) * record_length_;
    char value = static_cast<char>(++serial_ % 255 + 1);
    if (::pwrite(file_.get(), &value, 1, static_cast<off_t>(offset)) == 1) {
      changes[offset] = value;
      ++writes_;
    }
  }

  platform::OwnedDescriptor file_;
  std::size_t record_length_;
  std::vector<std::int64_t> targets_;
  char replacement_;
  unsigned serial_ = 0;
  std::atomic<int> writes_{0};
};

constexpr std::size_t kRecord = 512;

// A large sample board in memory where possible, its user records as they were, the records the
// sample selection picks, and the keys of that selection typed.
struct SampleBoardRun {
  SampleBoardRun()
      : run(true, testkit::FolderPlace::kMemoryIfPossible),
        user_file(run.Write(testkit::SampleBoard({.users = kSanitized ? 20'000 : 100'000}))),
        before(run.before),
        picked(PickedRecords(before, kRecord, selection)) {
    run.TagInList({1, 2});  // New User, Normal
    run.TagInList({0, 1});  // UNKNOWN off, No default on
    run.Choose('z');
  }

  testkit::BoardRun run;
  std::filesystem::path user_file;
  const std::string before;
  const Selection selection = SampleSelection();
  const std::vector<std::int64_t> picked;
};

constexpr int kWritesWhileHeld = 1000;

TEST_P(ConcurrentWriter, ChangesMadeByTheBoardDuringThePassAreAllKept) {
  SampleBoardRun sample;
  OnTheFileSystem(sample.run);
  testkit::BoardRun& run = sample.run;
  const std::filesystem::path& user_file = sample.user_file;
  const std::string& before = sample.before;
  const Selection& selection = sample.selection;
  const std::vector<std::int64_t>& picked = sample.picked;
  // Records whose byte changes, so that the writer can see how far the pass has come.
  std::vector<std::int64_t> targets;
  for (std::int64_t n : picked) {
    if (static_cast<std::uint8_t>(before[static_cast<std::size_t>(n) * kRecord + 411]) !=
        selection.replacement) {
      targets.push_back(n);
    }
  }
  ASSERT_GT(targets.size(), 100u);

  BoardWriter writer(user_file, kRecord, targets, selection.replacement);
  ASSERT_TRUE(writer.open());
  // Held at its middle picked record, the pass waits until the writer has written a thousand
  // bytes, around the records just ahead and anywhere: however the machine shares its time,
  // the writer works while the pass runs, before the hold and after it.
  run.scripted.host.HoldAt(HoldPhase::kPass, picked[picked.size() / 2], [&] {
    while (writer.writes() < kWritesWhileHeld) std::this_thread::yield();
  });
  Changes changes;
  int status = -1;
  {
    std::jthread board_programs([&](std::stop_token stop) { changes = writer.Run(stop); });
    status = run.Run();
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(
      testkit::Trimmed(run.scripted.Row(12)),
      "Operation is complete - " + std::to_string(picked.size()) + " user records were updated.");
  std::string after = testkit::ReadFileBytes(user_file);
  EXPECT_GE(writer.writes(), kWritesWhileHeld);
  EXPECT_EQ(LostChanges(after, changes), std::vector<std::size_t>{});
  EXPECT_TRUE(
      RewrittenThrough(WithChanges(before, changes), after, kRecord, selection, picked.back()));
}

// Another node gives the same users another protocol while the pass gives them the
// replacement: it walks the records the pass picks, in the same order and as fast as it can,
// and writes their protocol byte with a protocol the selection does not pick. Whichever comes
// first at a record, the node's byte is the one left: written first, the pass's swap finds it
// and leaves it; written after, it lands on the pass's. A pass that wrote after a look of its
// own (the byte could change between the two) would leave the replacement on some of them.
// Only a mapping of a local disk swaps the byte in one step: with positioned writes (a network
// file system) a node's write between the look and the write is lost, which the manual says.
TEST(ConcurrentWriterOnALocalDisk, AnotherNodeWritingTheSameProtocolBytesKeepsEveryOneOfThem) {
  SampleBoardRun sample;
  sample.run.host_dos.SetFileSystemProbe([](int) { return platform::FileSystemKind::kLocal; });
  testkit::BoardRun& run = sample.run;
  const std::filesystem::path& user_file = sample.user_file;
  const Selection& selection = sample.selection;
  const std::vector<std::int64_t>& picked = sample.picked;
  ASSERT_GT(picked.size(), 500u);
  const std::uint8_t other = UnpickedProtocol(selection);

  // The node sets off when the pass writes its first byte, with every record still to do.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  platform::OwnedDescriptor go_read(go[0]);
  platform::OwnedDescriptor go_write(go[1]);
  BoardNode node([&](int ready) {
    platform::OwnedDescriptor file(::open(user_file.c_str(), O_RDWR | O_CLOEXEC));
    char signal = 0;
    if (!file || ::write(ready, "r", 1) != 1 || ::read(go_read.get(), &signal, 1) != 1) {
      throw std::runtime_error("node not ready");
    }
    const char value = static_cast<char>(other);
    for (std::int64_t n : picked) {
      off_t at = static_cast<off_t>(static_cast<std::size_t>(n) * kRecord + 411);
      if (::pwrite(file.get(), &value, 1, at) != 1) throw std::runtime_error("node write");
    }
  });
  ASSERT_TRUE(node.AwaitReady(std::chrono::seconds(30)));
  run.faulty.BeforeNth(Operation::kWrite, 1, [&] { (void)!::write(go_write.get(), "g", 1); });
  EXPECT_EQ(run.Run(), 0);
  ASSERT_EQ(node.Join(), 0);

  const std::string after = testkit::ReadFileBytes(user_file);
  std::vector<std::int64_t> overwritten;
  std::string expected = sample.before;
  for (std::int64_t n : picked) {
    std::size_t at = static_cast<std::size_t>(n) * kRecord + 411;
    if (static_cast<std::uint8_t>(after[at]) != other) overwritten.push_back(n);
    expected[at] = static_cast<char>(other);
  }
  EXPECT_EQ(overwritten, std::vector<std::int64_t>{});
  EXPECT_TRUE(after == expected);  // and nothing else changed
}

}  // namespace
}  // namespace veltra::proof
