/*
 * Carries out one command without a terminal and collects its status and output. The request
 * selects the run function, which writes to two captured streams; these are read back once it has
 * returned.
 */
#include "testkit/checks/command_run.hpp"

#include "app/board_listing.hpp"
#include "app/command_runs.hpp"
#include "app/journal_listing.hpp"
#include "app/journal_prune_run.hpp"
#include "testkit/captured_stream.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {

CommandResult RunCommand(BoardRun& run, const CommandLine& command) {
  // Text rewinds before it reads, so standard output can be read twice at the end, once for the
  // unwrapped form and once as written.
  CapturedStream out;
  CapturedStream err;
  int status = 0;
  switch (command.request) {
    case CommandRequest::kUndo:
      status = RunUndo(run.program(), command, out.get(), err.get());
      break;
    case CommandRequest::kJournals:
      status = RunJournalListing(run.program(), command, out.get(), err.get());
      break;
    case CommandRequest::kPrune:
      status = RunPrune(run.program(), command, out.get(), err.get());
      break;
    case CommandRequest::kList:
      status = RunList(run.program(), command, out.get(), err.get());
      break;
    default:
      // A batch run is also what a request without a case of its own gets.
      status = RunBatch(run.program(), command, out.get(), err.get());
      break;
  }
  // One line a sentence, whatever the scratch folder's path: tests look for sentences.
  return {status, Unwrapped(out.Text()), Unwrapped(err.Text()), out.Text()};
}

}  // namespace veltra::testkit
