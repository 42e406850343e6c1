// The undo stack against a small model of its rules, over random sequences of steps: runs of
// random selections, bare undos, undos of any journal by name (redos among them), runs and
// undos stopped at a record, a journal folder that fills up, an undo that keeps no journal, a
// journal damaged in its header or in a block, a damaged journal set aside, the user file
// replaced by a copy, --prune (with --dry-run, with --keep). After every step the user file holds
// what the model says, and --journals gives every journal the kind, state and count the model gives
// it; at the end, bare undos say "nothing to undo" within the model's bound.
//
// The model learns what a run changed from the file (the pass is proven elsewhere) and predicts
// everything an undo does. Seeds are fixed; VELTRA_STACK_SEEDS and VELTRA_STACK_FIRST_SEED
// explore others (see docs/development.md), and a seed that found a fault stays as a named
// case below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "journal/journal_reader.hpp"
#include "journal/journal_stack.hpp"
#include "journal/packed_entries.hpp"
#include "platform/journal_host.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/command_run.hpp"
#include "testkit/checks/mixed_board.hpp"
#include "testkit/checks/user_records.hpp"
#include "testkit/listing_fields.hpp"
#include "testkit/state_folder.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

struct Change {
  std::uint8_t old_byte = 0;
  std::uint8_t new_byte = 0;
};

// What the model knows of a journal.
struct Journal {
  fs::path path;
  bool undo = false;
  int target = -1;  // the journal an undo takes back (its index in Model::journals)
  std::map<std::int64_t, Change> changes;
  bool complete = false;
  enum Damage { kSound, kHeader, kBlock } damage = kSound;
  std::uint64_t sequence = 0;  // as the header gives it
  std::string time;            // the header's, or for a damaged header the name's
  bool set_aside = false;      // moved out of the folder
};

enum class State {
  kActive,
  kStopped,
  kTakenBack,
  kGone,
  kIncomplete,
  kFinished,
  kOrphaned,
  kDamaged
};

const char* StateText(State state) {
  switch (state) {
    case State::kActive:
      return "active";
    case State::kStopped:
      return "stopped";
    case State::kTakenBack:
      return "taken back";
    case State::kGone:
      return "gone from the file";
    case State::kIncomplete:
      return "incomplete";
    case State::kFinished:
      return "incomplete, finished later";
    case State::kOrphaned:
      return "incomplete, its journal not here";
    case State::kDamaged:
      return "damaged";
  }
  return "";
}

// The stack's rules, written plainly over the model's journals.
struct Model {
  std::vector<Journal> journals;
  std::map<std::int64_t, std::uint8_t> bytes;  // each user record's protocol byte

  std::vector<int> InFolder() const {
    std::vector<int> found;
    for (int i = 0; i < static_cast<int>(journals.size()); ++i) {
      if (!journals[static_cast<std::size_t>(i)].set_aside) found.push_back(i);
    }
    return found;
  }
  const Journal& At(int i) const { return journals[static_cast<std::size_t>(i)]; }

  // Newest first: sound headers by sequence; a damaged header by the time of its name, before
  // every journal of the same second or earlier.
  std::vector<int> Order() const {
    std::vector<int> order;
    std::vector<int> by_name;
    for (int i : InFolder()) (At(i).damage == Journal::kHeader ? by_name : order).push_back(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return At(a).sequence > At(b).sequence; });
    for (int i : by_name) {
      auto at = std::find_if(order.begin(), order.end(),
                             [&](int other) { return At(other).time <= At(i).time; });
      order.insert(at, i);
    }
    return order;
  }

  bool Holds(int i) const {
    for (const auto& [record, change] : At(i).changes) {
      if (bytes.at(record) == change.new_byte) return true;
    }
    return false;
  }

  std::map<int, State> States() const {
    const std::vector<int> order = Order();
    std::map<int, State> state;
    std::map<int, bool> taken_back;
    auto present = [&](int i) {
      return i >= 0 && !At(i).set_aside && At(i).damage != Journal::kHeader;
    };
    for (int i : order) {
      const Journal& j = At(i);
      if (j.damage != Journal::kSound) {
        state[i] = State::kDamaged;
      } else if (taken_back[i]) {
        state[i] = State::kTakenBack;
      } else if (!j.complete && !j.undo) {
        state[i] = State::kStopped;
      } else if (!j.complete) {
        state[i] = present(j.target) ? State::kIncomplete : State::kOrphaned;
      } else {
        state[i] = State::kActive;
        if (j.undo && present(j.target)) taken_back[j.target] = true;
      }
    }
    auto in_force = [&](int i) {
      State s = state[i];
      return !At(i).changes.empty() && s != State::kTakenBack && s != State::kGone &&
             s != State::kDamaged;
    };
    auto place = [&](int i) { return std::find(order.begin(), order.end(), i) - order.begin(); };
    for (int i : order) {
      if (At(i).undo || !in_force(i)) continue;
      bool waits = false;
      for (int newer : order) {
        if (newer == i) break;
        const Journal& n = At(newer);
        if (state[newer] == State::kDamaged) waits = true;
        if (!n.undo && in_force(newer)) waits = true;
        if (n.undo && state[newer] == State::kIncomplete && !n.changes.empty() && n.target != i &&
            (place(n.target) > place(i) || in_force(n.target))) {
          waits = true;
        }
      }
      if (!waits && !Holds(i)) state[i] = State::kGone;
    }
    for (int i : order) {
      const Journal& j = At(i);
      if (state[i] != State::kIncomplete) continue;
      if (j.changes.empty()) {
        state[i] = State::kFinished;  // nothing of it to finish
        continue;
      }
      bool pending = in_force(j.target) && (!At(j.target).undo || Holds(j.target));
      if (!pending) state[i] = State::kFinished;
    }
    return state;
  }

  bool InForce(const std::map<int, State>& states, int i) const {
    State s = states.at(i);
    return !At(i).changes.empty() && s != State::kTakenBack && s != State::kGone &&
           s != State::kDamaged;
  }

  // What a bare undo does: the journal it takes back (-1: none), whether it refuses.
  struct Pick {
    int target = -1;
    bool refused = false;  // a damaged journal stands in the way
  };
  Pick BareUndo() const {
    const std::map<int, State> states = States();
    const std::vector<int> order = Order();
    int picked = -1;
    Pick pick;
    for (int i : order) {
      if (states.at(i) == State::kIncomplete) {
        picked = pick.target = At(i).target;
        break;
      }
    }
    for (int i : order) {
      if (picked >= 0) break;
      if (!At(i).undo && InForce(states, i)) picked = pick.target = i;
    }
    for (int i : order) {
      if (states.at(i) != State::kDamaged) continue;
      const Journal& d = At(i);
      bool newer = picked < 0 || (d.damage == Journal::kBlock ? d.sequence > At(picked).sequence
                                                              : d.time >= At(picked).time);
      if (newer) pick.refused = true;
    }
    return pick;
  }

  // The bytes an undo of journal i gives back, record by record.
  std::map<std::int64_t, Change> Restores(int i) const {
    std::map<std::int64_t, Change> restores;
    for (const auto& [record, change] : At(i).changes) {
      if (bytes.at(record) == change.new_byte) {
        restores[record] = {change.new_byte, change.old_byte};
      }
    }
    return restores;
  }

  // The run an undo's chain of targets leads to, every link here and sound; -1 otherwise.
  int RunOf(int i) const {
    while (i >= 0 && !At(i).set_aside && At(i).damage == Journal::kSound) {
      if (!At(i).undo) return i;
      i = At(i).target;
    }
    return -1;
  }

  // What --prune removes: with `keep`, the runs in force after the newest `keep` go too (their
  // count in `given_up`), each with every undo of it.
  std::vector<int> Prunable(std::optional<int> keep, int& given_up) const {
    const std::map<int, State> states = States();
    std::vector<int> removed;
    int in_force = 0;
    given_up = 0;
    for (int r : Order()) {
      const Journal& run = At(r);
      if (run.undo || run.damage != Journal::kSound) continue;
      bool blocked = false;
      bool pending = false;
      std::vector<int> chain;
      for (int i : InFolder()) {
        const Journal& d = At(i);
        if (d.damage == Journal::kBlock && d.sequence > run.sequence) blocked = true;
        if (d.damage == Journal::kHeader && d.time >= run.time) blocked = true;
        if (At(i).undo && RunOf(i) == r) {
          chain.push_back(i);
          pending = pending || states.at(i) == State::kIncomplete;
        }
      }
      if (blocked) continue;
      bool with_run = !InForce(states, r) && !pending;
      bool undos = with_run || (InForce(states, r) && !pending);
      if (InForce(states, r) && keep && in_force++ >= *keep) {
        with_run = undos = true;
        ++given_up;
      }
      if (with_run) removed.push_back(r);
      if (undos) removed.insert(removed.end(), chain.begin(), chain.end());
    }
    std::sort(removed.begin(), removed.end());
    return removed;
  }

  // Steps a run of bare undos may take from here before "nothing to undo": each run not taken
  // back, each incomplete undo (twice for a redo: finishing it puts its run back), one more.
  int Bound() const {
    const std::map<int, State> states = States();
    int bound = 1;
    for (int i : InFolder()) {
      const Journal& j = At(i);
      State s = states.at(i);
      if (j.changes.empty() || s == State::kTakenBack || s == State::kDamaged) continue;
      if (!j.undo) ++bound;
      if (j.undo && !j.complete) bound += j.target >= 0 && At(j.target).undo ? 2 : 1;
    }
    return bound;
  }
};

// The letters and levels a random selection is made of.
const char* const kLevels[] = {"Normal", "Sysop", "Twit"};
const char* const kProtocols[] = {"?", "X", "Y", "Z"};
const char* const kReplacements[] = {"X", "Y", "Z"};

class StackModel {
 public:
  StackModel(std::uint32_t seed, bool prunes) : random_(seed), prune_random_(seed) {
    prunes_ = prunes;
    fs::create_directories(board_);
    user_file_ = MixedBoard().WriteTo(board_);
    original_ = ReadFileBytes(user_file_);
    model_.bytes = BytesOf(original_);
  }

  void RunSteps(int steps) {
    for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      int roll = Roll(100);
      if (roll < 30) {
        Run();
      } else if (roll < 55) {
        BareUndoStep();
      } else if (roll < 70) {
        NamedUndo();
      } else if (roll < 80) {
        Damage();
      } else if (roll < 86) {
        SetAside();
      } else if (roll < 92) {
        ReplaceUserFile();
      } else {
        UndoWithoutJournal();
      }
      CheckAgainstModel();
      // Drawn apart, so that a sequence without prunes is the same with them left out.
      if (prunes_ && std::uniform_int_distribution<int>(0, 9)(prune_random_) == 0) {
        Prune();
        CheckAgainstModel();
      }
    }
  }

  // Bare undos until "nothing to undo", within the model's bound, damaged journals set aside
  // when one stands in the way; the original bytes at the end when no step could have lost them.
  void UndoEverything() {
    SCOPED_TRACE("undoing everything");
    for (int i : model_.InFolder()) {
      if (model_.At(i).damage != Journal::kSound) SetAside(i);
    }
    const int bound = model_.Bound();
    int steps = 0;
    for (;; ++steps) {
      ASSERT_LE(steps, bound) << "bare undos did not end within the bound";
      Model::Pick pick = model_.BareUndo();
      const std::vector<fs::path> before = Journals();
      CommandResult undo = Undo(std::nullopt, {});
      ASSERT_FALSE(pick.refused) << undo.err;
      if (pick.target < 0) {
        EXPECT_EQ(undo.status, 1);
        EXPECT_NE(undo.err.find("nothing to undo"), std::string::npos) << undo.err;
        break;
      }
      Expect(pick, undo, true, before);
      CheckAgainstModel();
      if (::testing::Test::HasFailure()) return;
    }
    if (keeps_original_) {
      EXPECT_TRUE(ReadFileBytes(user_file_) == original_);
    }
  }

 private:
  int Roll(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  static std::map<std::int64_t, std::uint8_t> BytesOf(const std::string& file) {
    std::map<std::int64_t, std::uint8_t> bytes;
    for (std::int64_t n = 1; n <= kMixedUsers; ++n) {
      bytes[n] = static_cast<std::uint8_t>(file[MixedProtocolAt(n)]);
    }
    return bytes;
  }

  std::string RandomWords(const char* const* words, std::size_t count) {
    std::string picked;
    for (std::size_t i = 0; i < count; ++i) {
      if (Roll(2) == 0) picked += (picked.empty() ? "" : ",") + std::string(words[i]);
    }
    return picked.empty() ? words[0] : picked;
  }

  // Sets the run up to stop at a record, or its journal's disk to fill, now and then.
  void Trouble(BoardRun& run, HoldPhase phase) {
    int roll = Roll(10);
    if (roll < 2) {
      std::int64_t record = 1 + Roll(static_cast<int>(kMixedUsers));
      run.scripted.host.HoldAt(phase, record, [&run] { run.scripted.host.StopAfterChecks(0, 15); });
    } else if (roll < 3) {
      run.faulty_journal.FailFrom(JournalCall::kAppend, 1 + Roll(4), ENOSPC);
    }
  }

  std::vector<fs::path> Journals() const {
    std::vector<fs::path> found;
    if (!fs::is_directory(folder_)) return found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path());
    return found;
  }

  // The journal the step made, if any: the model learns what is in it from the file's bytes
  // before and after, and its sequence and time from its header.
  void Learn(const std::vector<fs::path>& before, const std::map<std::int64_t, Change>& changed,
             bool undo, int target, bool complete) {
    for (const fs::path& path : Journals()) {
      if (std::find(before.begin(), before.end(), path) != before.end()) continue;
      Journal journal;
      journal.path = path;
      journal.undo = undo;
      journal.target = target;
      journal.changes = changed;
      journal.complete = complete;
      std::string problem;
      std::optional<journal::ReadJournal> read =
          journal::ParseJournal(ReadFileBytes(path), problem);
      EXPECT_TRUE(read) << path << ": " << problem;
      if (!read) return;
      journal.sequence = read->header.sequence;
      journal.time = read->header.time;
      model_.journals.push_back(journal);
      return;
    }
  }

  std::map<std::int64_t, Change> Changed(const std::map<std::int64_t, std::uint8_t>& before) {
    std::map<std::int64_t, std::uint8_t> now = BytesOf(ReadFileBytes(user_file_));
    std::map<std::int64_t, Change> changed;
    for (const auto& [record, byte] : now) {
      if (before.at(record) != byte) changed[record] = {before.at(record), byte};
    }
    return changed;
  }

  void Run() {
    std::string levels = RandomWords(kLevels, std::size(kLevels));
    std::string protocols = RandomWords(kProtocols, std::size(kProtocols));
    CommandLine command =
        BatchCommand(std::move(levels), std::move(protocols),
                     kReplacements[Roll(static_cast<int>(std::size(kReplacements)))]);
    SCOPED_TRACE("run " + command.levels[0] + " " + command.protocols[0] + " " +
                 command.replacement);
    BoardRun run(board_, StateFolderEnvironment(state_));
    Trouble(run, HoldPhase::kPass);
    const std::vector<fs::path> before = Journals();
    CommandResult ran = RunCommand(run, command);
    std::map<std::int64_t, Change> changed = Changed(model_.bytes);
    for (const auto& [record, change] : changed) model_.bytes[record] = change.new_byte;
    Learn(before, changed, false, -1, ran.status == 0);
  }

  CommandResult Undo(const std::optional<fs::path>& journal,
                     const std::function<void(BoardRun&)>& arrange, bool keep_journal = true) {
    CommandLine command;
    command.request = CommandRequest::kUndo;
    command.no_journal = !keep_journal;
    if (journal) command.undo_journal = journal->string();
    BoardRun run(board_, StateFolderEnvironment(state_));
    if (arrange) arrange(run);
    return RunCommand(run, command);
  }

  // Checks what an undo did against the model's pick and learns its journal. A stopped or
  // failed undo may have put back only some of the records the model gives back.
  void Expect(const Model::Pick& pick, const CommandResult& undo, bool keep_journal,
              const std::vector<fs::path>& before = {}) {
    if (pick.refused || pick.target < 0) {
      EXPECT_EQ(undo.status, 1) << undo.out;
      EXPECT_TRUE(BytesOf(ReadFileBytes(user_file_)) == model_.bytes) << undo.err;
      if (keep_journal) {
        EXPECT_EQ(Journals().size(), before.size()) << undo.err;
      }
      return;
    }
    const std::map<std::int64_t, Change> restores = model_.Restores(pick.target);
    std::map<std::int64_t, Change> changed = Changed(model_.bytes);
    for (const auto& [record, change] : changed) {
      auto expected = restores.find(record);
      EXPECT_TRUE(expected != restores.end() && expected->second.new_byte == change.new_byte)
          << "record " << record << " was written and should not have been\n"
          << undo.out << undo.err;
    }
    if (undo.status == 0) {
      EXPECT_EQ(changed.size(), restores.size()) << undo.out << undo.err;
    }
    for (const auto& [record, change] : changed) model_.bytes[record] = change.new_byte;
    if (keep_journal) Learn(before, changed, true, pick.target, undo.status == 0);
  }

  void BareUndoStep() {
    Model::Pick pick = model_.BareUndo();
    const std::vector<fs::path> before = Journals();
    CommandResult undo = Undo(std::nullopt, [&](BoardRun& run) { Trouble(run, HoldPhase::kUndo); });
    if (pick.target < 0 && !pick.refused) {
      EXPECT_NE(undo.err.find("nothing to undo"), std::string::npos) << undo.err;
    }
    Expect(pick, undo, true, before);
  }

  int RandomJournal() {
    std::vector<int> present = model_.InFolder();
    return present.empty()
               ? -1
               : present[static_cast<std::size_t>(Roll(static_cast<int>(present.size())))];
  }

  void NamedUndo() {
    int named = RandomJournal();
    if (named < 0) return;
    keeps_original_ = false;  // taken back out of order, a run may leave bytes of another
    Model::Pick pick;
    pick.target = named;
    pick.refused = model_.At(named).damage != Journal::kSound;
    const std::vector<fs::path> before = Journals();
    SCOPED_TRACE("undo of " + model_.At(named).path.filename().string());
    CommandResult undo =
        Undo(model_.At(named).path, [&](BoardRun& run) { Trouble(run, HoldPhase::kUndo); });
    Expect(pick, undo, true, before);
  }

  void UndoWithoutJournal() {
    keeps_original_ = false;
    Model::Pick pick = model_.BareUndo();
    CommandResult undo = Undo(std::nullopt, {}, false);
    Expect(pick, undo, false);
  }

  // A byte of the header (it no longer reads) or of a block's seal (a complete journal with
  // entries: its checksum fails).
  void Damage() {
    int chosen = RandomJournal();
    if (chosen < 0 || model_.At(chosen).damage != Journal::kSound) return;
    Journal& journal = model_.journals[static_cast<std::size_t>(chosen)];
    std::string bytes = ReadFileBytes(journal.path);
    bool in_block = journal.complete && !journal.changes.empty() && Roll(2) == 0;
    if (in_block) {
      bytes[bytes.size() - journal::kSealBytes + 1] ^= 0x01;
      journal.damage = Journal::kBlock;
    } else {
      bytes[3] ^= 0x20;
      journal.damage = Journal::kHeader;
      journal.time = journal::FactsOfName(journal.path.string()).time;
    }
    WriteFileBytes(journal.path, bytes);
    keeps_original_ = false;
  }

  void SetAside(int chosen) {
    Journal& journal = model_.journals[static_cast<std::size_t>(chosen)];
    fs::path aside = scratch_.path() / "aside";
    fs::create_directories(aside);
    fs::rename(journal.path, aside / journal.path.filename());
    journal.path = aside / journal.path.filename();
    journal.set_aside = true;
  }
  void SetAside() {
    for (int i : model_.InFolder()) {
      if (model_.At(i).damage != Journal::kSound) return SetAside(i);
    }
  }

  // --prune (now and then with --dry-run, or --keep): it removes exactly what the model says
  // no undo needs, and without a limit the stack of what is left is the same.
  void Prune() {
    const bool dry_run = prune_random_() % 4 == 0;
    std::optional<int> keep;
    if (prune_random_() % 3 == 0) keep = static_cast<int>(prune_random_() % 3);
    SCOPED_TRACE(std::string("prune") + (dry_run ? " --dry-run" : "") +
                 (keep ? " --keep " + std::to_string(*keep) : ""));
    int given_up = 0;
    const std::vector<int> removable = model_.Prunable(keep, given_up);
    const std::map<int, State> states = model_.States();
    const Model::Pick pick = model_.BareUndo();
    CommandLine command;
    command.request = CommandRequest::kPrune;
    command.dry_run = dry_run;
    if (keep) command.keep = *keep;
    BoardRun run(board_, StateFolderEnvironment(state_));
    CommandResult pruned = RunCommand(run, command);
    ASSERT_EQ(pruned.status, 0) << pruned.err;
    std::vector<int> removed;
    for (int i : model_.InFolder()) {
      if (pruned.out.find(model_.At(i).path.string() + " (") != std::string::npos) {
        removed.push_back(i);
      }
    }
    EXPECT_EQ(removed, removable) << pruned.out;
    EXPECT_EQ(pruned.out.find("no longer be undoable") != std::string::npos, given_up > 0)
        << pruned.out;
    for (int i : model_.InFolder()) {
      bool gone = std::find(removed.begin(), removed.end(), i) != removed.end() && !dry_run;
      EXPECT_EQ(fs::exists(model_.At(i).path), !gone) << model_.At(i).path;
      if (gone) model_.journals[static_cast<std::size_t>(i)].set_aside = true;
    }
    if (keep) return;
    const std::map<int, State> after = model_.States();
    for (const auto& [i, state] : after) EXPECT_EQ(state, states.at(i)) << model_.At(i).path;
    const Model::Pick then = model_.BareUndo();
    EXPECT_EQ(then.target, pick.target);
    EXPECT_EQ(then.refused, pick.refused);
  }

  // Copied and renamed over ALLUSERS.DAT, as a restore or a pack does: another file, the same
  // bytes at the same path.
  void ReplaceUserFile() {
    fs::path copy = board_ / "copy.tmp";
    WriteFileBytes(copy, ReadFileBytes(user_file_));
    fs::rename(copy, user_file_);
  }

  // --journals: each journal's kind, state and count as the model has them.
  void CheckAgainstModel() {
    EXPECT_TRUE(BytesOf(ReadFileBytes(user_file_)) == model_.bytes) << "the user file";
    CommandLine command;
    command.request = CommandRequest::kJournals;
    BoardRun run(board_, StateFolderEnvironment(state_));
    CommandResult listed = RunCommand(run, command);
    if (!fs::exists(folder_)) return;
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, std::string> shown;
    const std::vector<std::vector<std::string>> lines = TabSeparatedLines(listed.out);
    for (std::size_t i = 1; i < lines.size(); ++i) {  // the first names the fields
      const std::vector<std::string>& fields = lines[i];
      if (fields.size() != 7) continue;
      shown[fields[6]] = fields[1] + ", " + fields[2] + ", " + fields[3];
    }
    std::map<std::string, std::string> expected;
    const std::map<int, State> states = model_.States();
    for (int i : model_.InFolder()) {
      const Journal& j = model_.At(i);
      std::string kind =
          j.undo ? "undo of " + model_.At(j.target).path.filename().string() : std::string("run");
      if (j.damage == Journal::kHeader) kind = "?";
      std::string count = j.damage != Journal::kSound ? "?" : std::to_string(j.changes.size());
      expected[j.path.string()] = kind + ", " + StateText(states.at(i)) + ", " + count;
    }
    EXPECT_EQ(shown, expected) << listed.out;
  }

  std::mt19937 random_;
  std::mt19937 prune_random_;
  bool prunes_ = true;
  TemporaryFolder scratch_;
  fs::path board_ = scratch_.path() / "board";
  fs::path state_ = scratch_.path() / "state";
  fs::path folder_ = JournalFolderIn(state_);
  fs::path user_file_;
  std::string original_;
  Model model_;
  bool keeps_original_ = true;
};

void RunSeed(std::uint32_t seed, int steps, bool prunes = true) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  StackModel model(seed, prunes);
  model.RunSteps(steps);
  if (!::testing::Test::HasFailure()) model.UndoEverything();
}

std::uint32_t FromEnvironment(const char* name, std::uint32_t otherwise) {
  const char* value = std::getenv(name);
  return value ? static_cast<std::uint32_t>(std::stoul(value)) : otherwise;
}

TEST(StackModel, RandomSequencesAgreeWithTheModel) {
  const std::uint32_t first = FromEnvironment("VELTRA_STACK_FIRST_SEED", 1);
  const std::uint32_t count = FromEnvironment("VELTRA_STACK_SEEDS", 12);
  for (std::uint32_t seed = first; seed < first + count && !HasFailure(); ++seed) {
    RunSeed(seed, 24);
  }
}

// Found by seed 9: an undo stopped part-way whose journal was then damaged and set aside kept
// every later bare undo refusing ("takes back ..., which is not in ..."): it is not pending,
// its journal not being here, and bare undos go on to the runs still in force.
TEST(StackModel, AnIncompleteUndoOfAJournalSetAsideStopsNoBareUndo) {
  RunSeed(9, 24, false);
}

}  // namespace
}  // namespace veltra::testkit
