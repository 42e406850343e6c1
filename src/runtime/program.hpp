// The run-wide state of one run of the program, created by the entry and handed down by
// reference to every routine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos.hpp"
#include "platform/journal_host.hpp"
#include "platform/machine.hpp"
#include "runtime/console_services.hpp"
#include "runtime/console_state.hpp"
#include "runtime/failure_record.hpp"

namespace veltra {

struct Program;

// Told of each byte of the user file before it is written: boardfiles/change_log.hpp.
class ChangeLog;

struct ProtocolEntry {
  std::string name;    // at most 12 characters
  std::string letter;  // one character; a single blank marks an unassigned external slot
  bool tagged = false;
};

// The letters the replacement menu offers a protocol under: from the digit zero to the
// capital Z. A slot whose letter lies outside is shown as unassigned.
constexpr bool MenuOffersLetter(char letter) {
  return letter >= '0' && letter <= 'Z';
}

inline constexpr int kProtocolEntries = 21;
inline constexpr int kLevelSlots = 101;

struct RunState {
  std::array<ProtocolEntry, kProtocolEntries> protocol_table{};
  int last_protocol = 20;
  // The external protocols that a board of a version before 3.50 has configured but does not
  // offer: never listed, tagged or written; named only to say why they cannot be chosen.
  std::array<ProtocolEntry, 10> hidden_externals{};
  std::array<std::string, kLevelSlots> level_list{};
  // Each list line's level number, as stored (0 to 65535): the list shows it nowhere.
  std::array<std::uint32_t, kLevelSlots> level_numbers{};
  int last_level = -1;
  std::string context_message;
  int host_dos_version = 0;
  bool dos3_or_later = false;
  std::string board_name;
  std::string board_version_text;
  int board_version = 0;
  std::string user_file_path;
};

// The operator's choices, made on the lists and the menu or from a batch run's words, and
// carried out by the pass: the level lines tagged and the replacement's protocol_table entry.
// The protocols tagged are marked in protocol_table itself, as its list shows them.
struct Selection {
  std::array<bool, kLevelSlots> level_tagged{};
  int levels_tagged = 0;
  int replacement_index = 0;  // 0: none chosen
};

// The one record access state, serving whichever board file is open.
struct RecordAccess {
  std::uint16_t file_handle = 0;  // 0: no file open
  int result_code = 0;
  int record_length = 0;
  std::string record_buffer;
  std::int64_t record_position = 0;
  std::size_t transfer_count = 0;
  std::int64_t file_length = 0;
  int field_length = 0;
  std::string file_name;  // the board file last opened, as DOS was given it
  // What the program last asked of that file, for the record of a failure: the screen keeps
  // the DOS program's words.
  FileOperation operation = FileOperation::kNone;
};

struct FailureState {
  int failure_code = 0;
  int element_index = 0;
};

// How the command line shapes the run, around the screens the operator sees.
struct RunOptions {
  bool dry_run = false;  // the user file is opened for reading only and nothing is written
  // The command line asks for a journal unless told --no-journal; a run set up by other
  // code keeps none unless it asks.
  bool keep_journal = false;
  std::string journal_file;  // --journal FILE; empty: a new file in the state folder
  // Where a new journal goes when none is named: the folder of the journal an undo takes
  // back; empty: the state folder.
  std::string journal_folder;
  // About how many bytes of the user file the pass looks at in one window; 0: the pass's own
  // choice. Tests choose one record to stop or fault the pass between any two records.
  std::size_t pass_window_bytes = 0;
  // Called once the board files are read, before the journal's folder is tried: a batch run
  // takes its words there, so that words the board refuses leave no folder or file behind.
  // False: the choices were refused, and reading the board stops there.
  std::function<bool(Program&)> take_choices;
};

// What the run did, for the summary printed after it.
struct RunOutcome {
  bool pass_started = false;
  bool undo = false;            // the run is an undo: its pass takes a journal back
  bool pass_completed = false;  // the user file committed
  std::int64_t records_changed = 0;
  std::int64_t last_record_written = 0;
  // Records the pass left alone because another node changed their protocol meanwhile.
  std::int64_t records_changed_meanwhile = 0;
  std::string journal_path;     // the journal written, when one was
  std::string journal_problem;  // why none could be written
  // The exit status the run has earned whatever stops it now: 0 once the completion line
  // or the cancel is shown, 1 once an error report is.
  std::optional<int> settled_status;
  // The user file as its open handle told it, each time it was opened; an empty path when
  // the host could not tell.
  platform::OpenFileFacts user_file;
  // Where the lock against a second VELTRA is when it is not beside the user file, and what
  // it does not keep off; empty when it is beside it.
  std::string lock_notice;
  std::optional<Failure> failure;  // what ended the run in an error report
};

struct Program {
  Program(platform::Machine& machine_in, platform::Dos& dos_in,
          platform::JournalHost& journal_host_in = platform::SystemJournalHost())
      : machine(machine_in), dos(dos_in), journal_host(journal_host_in), console(machine_in) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Machine& machine;
  platform::Dos& dos;
  platform::JournalHost& journal_host;  // the journal's files
  Console console;
  ConsoleState screen;
  RunState run;
  Selection selection;
  RecordAccess access;
  FailureState failure;
  RunOptions options;
  RunOutcome outcome;
  std::shared_ptr<ChangeLog> change_log;  // the run's journal, once the pass has made it
  // Held from the check of the user file to the end of a run that may write it: keeps a
  // second VELTRA off the same file.
  std::unique_ptr<platform::InstanceLock> instance_lock;
};

}  // namespace veltra
