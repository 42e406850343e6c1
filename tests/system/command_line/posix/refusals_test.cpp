// Every refusal and error of the built program without a terminal, as it prints them: the
// message on standard error (each line begins "veltra:", names what failed, the host path and
// the system's reason, and what to do) and the exit status. The Windows build's cases are in
// tests/system/wine.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "built_programs.hpp"
#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/posix/whole_run_script.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

namespace fs = std::filesystem;

// {folder} in an expected text stands for the case's folder.
std::string InFolder(std::string text, const std::string& folder) {
  // Each pass searches from the start again and replaces one marker of 8 characters, until none is
  // left. The folder's own path must not contain the marker, or the loop would not end.
  for (std::size_t at; (at = text.find("{folder}")) != std::string::npos;) {
    text.replace(at, 8, folder);
  }
  return text;
}

// Has the signature of RefusalCase::prepare, so a row can name it directly as its preparation.
void WriteBoard(const fs::path& folder) {
  FourUserBoard("REFUSALS").WriteTo(folder);
}

// One run of the program: how its folder is made ready, what it is given, and the status and
// standard error it must end with.
struct RefusalCase {
  // GoogleTest finds this by the argument's type and prints the row's description in a failure,
  // where it would otherwise dump the bytes of the struct.
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }
  // Also becomes the test's name, so two rows must still differ once every character but letters
  // and digits has turned into an underscore.
  const char* what;
  // Runs on the case's folder before the program starts; nullptr leaves that folder empty.
  std::function<void(const fs::path&)> prepare;
  std::vector<std::string> arguments;
  int exit_code;
  // The whole of standard error, compared for equality and not as a prefix, with long messages
  // written here without the line breaks the program puts in for width.
  std::string err;
  // The environment instead of PATH, XDG_STATE_HOME and LANG naming the case's folder.
  std::vector<std::string> environment = {};
};

// Must stay above kRefusals: objects of one file are initialized in the order they are defined,
// and the table calls Batch(), which reads these words.
const std::string kBatch[] = {"--levels", "Normal", "--protocols", "X", "--to", "Z"};

// The words of a complete batch run with `more` after them: Batch({"--no-journal"}) gives the six
// of kBatch and then that option, seven in all.
std::vector<std::string> Batch(std::vector<std::string> more = {}) {
  std::vector<std::string> arguments(std::begin(kBatch), std::end(kBatch));
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The advice that follows the first message of an interactive run without a terminal. The table
// copies it while it is built, so it too must be defined first.
const std::string kNoConsole =
    "veltra: without one, give the change as a batch run (--levels, --protocols and --to), or "
    "see what the board offers with --list; 'veltra --help' says more\n";

// The system's reasons come from std::strerror and not from literals, so the expected text follows
// the wording of the C library in use. A row that gives no environment gets the default one the
// test builds.
const RefusalCase kRefusals[] = {
    {"standard input not a terminal",
     WriteBoard,
     {},
     1,
     "veltra: standard input and output are not both a terminal, and the interactive run works "
     "on the screen and keyboard of one\n" +
         kNoConsole},
    {"a board folder that is not there",
     nullptr,
     {"--board", "{folder}/none"},
     2,
     "veltra: --board {folder}/none: cannot use it as the board's folder: " +
         std::string(std::strerror(ENOENT)) +
         "\nveltra: name the folder that holds MAKEWILD.DAT; nothing was read\n"},
    {"a board folder that is a file",
     [](const fs::path& f) { WriteBoard(f); },
     {"--board", "{folder}/MAKEWILD.DAT"},
     2,
     "veltra: --board {folder}/MAKEWILD.DAT: cannot use it as the board's folder: " +
         std::string(std::strerror(ENOTDIR)) +
         "\nveltra: name the folder that holds MAKEWILD.DAT; nothing was read\n"},
    {"an option after the end of options",
     nullptr,
     {"--", "--undo"},
     2,
     "veltra: the interactive run takes no arguments, not '--undo' (words after '--' are not "
     "options)\nveltra: try 'veltra --help' for more information.\n"},
    {"a batch run given a file name", nullptr, Batch({"ALLUSERS.DAT"}), 2,
     "veltra: a batch run takes no arguments, not 'ALLUSERS.DAT'\n"
     "veltra: try 'veltra --help' for more information.\n"},
    {"no board in the folder", nullptr, Batch(), 1,
     "veltra: error: Unable to locate MAKEWILD.DAT (looked in {folder}, then along PATH in "
     "{folder})\nveltra: start veltra in the board's folder, or name that folder with --board "
     "DIR\nveltra: nothing was changed\n"},
    {"a user file that is a folder",
     [](const fs::path& f) {
       WriteBoard(f);
       // The file has to go first, since a folder cannot be made under a name that is taken.
       // Opening a folder for writing fails with EISDIR whoever runs the test, which permission
       // bits would not ensure for root.
       fs::remove(f / "ALLUSERS.DAT");
       fs::create_directory(f / "ALLUSERS.DAT");
     },
     Batch({"--no-journal"}), 1,
     "veltra: user file {folder}/ALLUSERS.DAT\nveltra: error: cannot open ALLUSERS.DAT for "
     "writing - {folder}/ALLUSERS.DAT: " +
         std::string(std::strerror(EISDIR)) +
         " (shown as ECode error 261)\nveltra: the user file must be writable by whoever runs "
         "veltra: check its owner and permissions (--dry-run only reads it)\nveltra: nothing was "
         "changed\n"},
    {"a user file that is not there",
     [](const fs::path& f) {
       WriteBoard(f);
       // MAKEWILD.DAT stays, so the board itself is found and the run gets as far as its user
       // file.
       fs::remove(f / "ALLUSERS.DAT");
     },
     Batch({"--no-journal"}), 1,
     "veltra: user file {folder}/ALLUSERS.DAT\nveltra: error: Unable to locate "
     "{folder}/ALLUSERS.DAT\nveltra: MAKEWILD.DAT names that folder for the user file: is the "
     "board's drive there?\nveltra: nothing was changed\n"},
    {"no folder for the journal",
     WriteBoard,
     Batch(),
     1,
     "veltra: user file {folder}/ALLUSERS.DAT\nveltra: error: Unable to write the journal - "
     "nothing was changed\nveltra: neither XDG_STATE_HOME nor HOME names a folder for the "
     "journal\nveltra: set XDG_STATE_HOME to a folder you may write, or name the journal with "
     "--journal FILE; --no-journal keeps none (the run then cannot be undone)\nveltra: nothing "
     "was changed\n",
     {"PATH={folder}"}},
    {"a journal named that exists", WriteBoard, Batch({"--journal", "{folder}/SECLEVEL.DAT"}), 1,
     "veltra: user file {folder}/ALLUSERS.DAT\nveltra: error: Unable to write the journal - "
     "nothing was changed\nveltra: cannot create the journal {folder}/SECLEVEL.DAT: " +
         std::string(std::strerror(EEXIST)) +
         "\nveltra: name a new file in a folder you may write with --journal FILE, or leave "
         "--journal out for one in the state folder; --no-journal keeps none (the run then cannot "
         "be undone)\nveltra: nothing was changed\n"},
    {"a character set veltra does not know",
     WriteBoard,
     {"--list"},
     1,
     "veltra: VELTRA_CHARSET=latin1 names no character set veltra knows: set it to utf-8, cp437 "
     "or ascii, or unset it to follow the locale; nothing was read\n",
     {"PATH={folder}", "VELTRA_CHARSET=latin1"}},
    {"the journals of no board",
     nullptr,
     {"--journals"},
     1,
     "veltra: error: Unable to locate MAKEWILD.DAT (looked in {folder}, then along PATH in "
     "{folder})\nveltra: start veltra in the board's folder, or name that folder with --board "
     "DIR\nveltra: nothing was changed\n"},
    {"an undo whose board folder is gone",
     [](const fs::path& f) {
       fs::create_directory(f / "board");
       WriteBoard(f / "board");
       // A real batch run writes the journal, which records {folder}/board as its board. The
       // journal lies outside that folder, so the rename below does not move it. The result is not
       // checked here; without a journal the undo would print another message and the case would
       // fail.
       RunProcess(built::kVeltra, Batch({"--journal", (f / "run.vjournal").string()}),
                  (f / "board").string(), {"PATH=/nonexistent"});
       // Only after the run: the journal now names a folder that is gone, and the current folder
       // holds no MAKEWILD.DAT either.
       fs::rename(f / "board", f / "moved");
     },
     {"--undo", "{folder}/run.vjournal"},
     1,
     "veltra: the journal's board folder {folder}/board is not there any more: the board is "
     "looked for in the current folder; name its folder with --board DIR\nveltra: error: Unable "
     "to locate MAKEWILD.DAT (looked in {folder}, then along PATH in {folder})\nveltra: start "
     "veltra in the board's folder, or name that folder with --board DIR\nveltra: nothing was "
     "changed\n"},
    {"a board on PATH whose user file is in the current folder",
     [](const fs::path& f) {
       Board board = FourUserBoard("REFUSALS");
       // The C++ literal stands for a dot and one backslash, a folder relative to the current one.
       // The run starts in {folder} and finds the board in {folder}/board through PATH, so the
       // user file is looked for in {folder}, where there is none.
       board.user_folder = ".\\";
       fs::create_directory(f / "board");
       board.WriteTo(f / "board");
     },
     Batch(),
     1,
     "veltra: user file {folder}/ALLUSERS.DAT\nveltra: error: Unable to locate .\\ALLUSERS.DAT\n"
     "veltra: MAKEWILD.DAT stores a folder taken from the current one for the user file, so the "
     "board is found only from its own folder: start veltra there, or name it with --board "
     "DIR\nveltra: nothing was changed\n",
     {"PATH={folder}/board", "XDG_STATE_HOME={folder}"}},
    {"a board in the current folder whose user file, there too, is missing",
     [](const fs::path& f) {
       Board board = FourUserBoard("REFUSALS");
       board.user_folder = ".\\";
       board.WriteTo(f);
       // Here the board's folder and the current folder are the same, so starting elsewhere would
       // not help; that is why the expected advice differs from the row above.
       fs::remove(f / "ALLUSERS.DAT");
     },
     Batch(), 1,
     "veltra: user file {folder}/ALLUSERS.DAT\nveltra: error: Unable to locate .\\ALLUSERS.DAT\n"
     "veltra: MAKEWILD.DAT stores a folder taken from the current one for the user file, and "
     "this folder, the board's own, holds no such file: put the board's user file there\n"
     "veltra: nothing was changed\n"},
    {"an undo of a file that is no journal",
     WriteBoard,
     {"--undo", "/proc/self/mem"},
     1,
     "veltra: cannot undo: the journal /proc/self/mem is not a VELTRA journal\n"},
    {"an undo of a journal that is not there",
     WriteBoard,
     {"--undo", "gone.vjournal"},
     1,
     "veltra: cannot undo: the journal {folder}/gone.vjournal is a file that cannot be opened: " +
         std::string(std::strerror(ENOENT)) + "\n"},
};

// Holds no state; it only ties the tests to the type of their parameter.
class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayWhatFailedWhyAndWhatToDoWithTheirExitStatus) {
  const RefusalCase& c = GetParam();
  TemporaryFolder scratch;
  // Symbolic links are resolved because the program's messages show the path of its current
  // folder, which has none; a temporary folder reached through a link would otherwise not match
  // {folder}.
  fs::path folder = fs::canonical(scratch.path());
  // Calling an empty std::function throws, so the rows with nullptr are skipped here.
  if (c.prepare) c.prepare(folder);
  std::vector<std::string> arguments;
  // The path converts to std::string by itself, as it does on POSIX systems.
  for (const std::string& argument : c.arguments) arguments.push_back(InFolder(argument, folder));
  // PATH names the case's folder too, which is why the messages about a missing board show
  // {folder} both as the place looked in and as PATH.
  std::vector<std::string> environment = {"PATH=" + folder.string(),
                                          "XDG_STATE_HOME=" + folder.string(), "LANG=C.UTF-8"};
  // A row's environment replaces the default one and is not added to it. The row with PATH alone
  // depends on this: XDG_STATE_HOME has to be absent for the journal to have no folder.
  if (!c.environment.empty()) {
    environment.clear();
    for (const std::string& variable : c.environment) {
      environment.push_back(InFolder(variable, folder.string()));
    }
  }
  ProcessRun run = RunProcess(built::kVeltra, arguments, folder.string(), environment);
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.out, "");
  // The program breaks long messages to fit 80 columns; Unwrapped joins them again, so the table
  // need not know where a break falls, which changes with the length of the folder's path.
  EXPECT_EQ(Unwrapped(run.err), InFolder(c.err, folder.string()));
}

// GoogleTest takes only letters, digits and underscores in these names: "no board in the folder"
// becomes no_board_in_the_folder.
INSTANTIATE_TEST_SUITE_P(Cases, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           std::string name;
                           for (char c : std::string(info.param.what)) {
                             // The cast matters where char is signed, as std::isalnum is undefined
                             // for negative values other than EOF.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

// A batch run whose words the board refuses makes nothing: not even the state folder its
// journal would have gone in.
TEST(BatchRefusal, MakesNoStateFolder) {
  TemporaryFolder scratch;
  fs::path folder = fs::canonical(scratch.path());
  WriteBoard(folder);
  // Only a path so far; nothing creates it here, so if it exists after the run, the program made
  // it.
  fs::path state = folder / "state";
  ProcessRun run =
      RunProcess(built::kVeltra, {"--levels", "Gold", "--protocols", "X", "--to", "Z"},
                 folder.string(), {"PATH=" + folder.string(), "XDG_STATE_HOME=" + state.string()});
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_FALSE(fs::exists(state));
}

// A --board that is no folder is refused in lines an 80-column terminal shows whole.
TEST(BoardNotAFolder, TheRefusalFitsEightyColumns) {
  TemporaryFolder scratch;
  fs::path folder = fs::canonical(scratch.path());
  WriteBoard(folder);
  ProcessRun run = RunProcess(built::kVeltra, {"--board", (folder / "MAKEWILD.DAT").string()},
                              folder.string(), {"PATH=" + folder.string()});
  EXPECT_EQ(run.exit_code, 2);
  std::size_t start = 0;
  // Measures each line without its newline: in "ab\ncd\n" the newlines are at 2 and 5 and the
  // starts at 0 and 3, so both widths are 2.
  for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << run.err;
  }
  // Ties the widths to the intended refusal, as another error could end with status 2 as well. The
  // phrase may be split by a line break, hence Unwrapped.
  EXPECT_NE(Unwrapped(run.err).find("cannot use it as the board's folder"), std::string::npos)
      << run.err;
}

// Without a terminal the interactive run says why and what to do in lines that an 80-column
// terminal shows whole, as the summary does.
TEST(NoTerminal, TheAdviceFitsEightyColumns) {
  TemporaryFolder scratch;
  fs::path folder = fs::canonical(scratch.path());
  WriteBoard(folder);
  ProcessRun run = RunProcess(built::kVeltra, {}, folder.string(),
                              {"PATH=" + folder.string(), "XDG_STATE_HOME=" + folder.string()});
  EXPECT_EQ(run.exit_code, 1);
  std::size_t start = 0;
  for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << run.err.substr(start, end - start);
    // Lines the program broke for width must carry the prefix too, not only the first line of a
    // message.
    EXPECT_TRUE(run.err.compare(start, 8, "veltra: ") == 0) << run.err.substr(start, end - start);
  }
  // After the loop, start is one past the last newline. It equals the size only if no text follows
  // that newline, so no unfinished line has escaped the checks above.
  EXPECT_EQ(start, run.err.size()) << run.err;
}

// The undo's report names the journal by its whole path, however it was given.
TEST(UndoReport, NamesTheJournalByItsWholePath) {
  TemporaryFolder scratch;
  fs::path folder = fs::canonical(scratch.path());
  WriteBoard(folder);
  std::vector<std::string> environment = {"PATH=" + folder.string(),
                                          "XDG_STATE_HOME=" + folder.string()};
  ProcessRun batch =
      RunProcess(built::kVeltra, Batch({"--journal", "rel.vj"}), folder.string(), environment);
  // The undo below needs the journal of this run, so there is no point in going on without it.
  ASSERT_EQ(batch.exit_code, 0) << batch.err;
  ProcessRun undo = RunProcess(built::kVeltra, {"--undo", "rel.vj", "--no-journal"},
                               folder.string(), environment);
  EXPECT_EQ(undo.exit_code, 0) << undo.err;
  // The journal was given as rel.vj, relative to the run's current folder, yet the report must
  // show the full path. The count is 1 because the batch changed a single record.
  EXPECT_TRUE(Unwrapped(undo.out).starts_with("veltra: undid " + (folder / "rel.vj").string() +
                                              ": 1 restored"))
      << undo.out;
}

}  // namespace
}  // namespace veltra::testkit
