// One count of the calls that the fault decorators (FaultyDos, FaultyJournalHost) pass on,
// for a sweep that fails the n-th call of a whole run, whichever seam the call goes through:
//
//   CallSweep sweep;
//   faulty_dos.JoinSweep(sweep, dos_error::kGeneralFailure);
//   faulty_journal.JoinSweep(sweep, EIO);
//   for (int n = 1;; ++n) { sweep.FailCall(n); ...run...; if (!sweep.Reached()) break; }
#pragma once

namespace veltra::testkit {

class CallSweep {
 public:
  // From now on the n-th call counted fails (0: none does).
  void FailCall(int n) {
    fail_at_ = n;
    calls_ = 0;
  }
  // Counts a call that could fail; true when it is the one to fail.
  bool Hit() { return ++calls_ == fail_at_; }
  int Calls() const { return calls_; }
  // Whether the run came as far as the call that was to fail.
  bool Reached() const { return fail_at_ > 0 && calls_ >= fail_at_; }

 private:
  int fail_at_ = 0;
  int calls_ = 0;
};

}  // namespace veltra::testkit
