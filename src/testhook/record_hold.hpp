// The record boundary of the update pass and of the undo where a test build of the program
// can be held still, so that a test acts at a record it chose (a signal, a rename, a cut, a
// write of another node) instead of at a moment it hoped the program would be in.
//
// The build picks the definition at link time: the shipped program links one that never
// holds (src/testhook/released/), the test build `veltra-held` one armed from its environment
// (src/testhook/held/), and programs on the scripted host the testkit's, which the host controls.
#pragma once

#include <cstdint>

namespace veltra {

struct Program;

enum class HoldPhase { kPass, kUndo };

// What a loop comes to after its last record, before what it wrote is flushed: record 0, the
// header, which no loop takes as a record.
inline constexpr std::int64_t kLoopEnd = 0;

class RecordHold {
 public:
  // Never holds.
  constexpr RecordHold() = default;
  constexpr RecordHold(HoldPhase phase, std::int64_t record) : phase_(phase), record_(record) {}

  // The hold of this build for a phase of the run, asked once as the phase starts.
  static RecordHold For(Program& program, HoldPhase phase);

  // Called as the loop comes to record `record` (the pass: the record number; the undo: the
  // record of the journaled change), before the record is decided: every record before it in
  // the loop's order is decided and written, none from it on. Held there, the program takes
  // a stop that came meanwhile at its first look for stops after record `record`.
  void At(Program& program, std::int64_t record) const {
    if (record == record_) [[unlikely]]
      Reach(program, phase_, record);
  }
  // The record it holds at; negative when it never holds. A loop that takes records in
  // batches ends a batch before it, so that At comes to it.
  std::int64_t record() const { return record_; }

 private:
  static void Reach(Program& program, HoldPhase phase, std::int64_t record);

  HoldPhase phase_ = HoldPhase::kPass;
  std::int64_t record_ = -1;  // no loop comes to a negative record
};

}  // namespace veltra
