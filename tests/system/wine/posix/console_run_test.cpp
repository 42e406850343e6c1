// veltra.exe of the Windows build under Wine, in a pseudo-terminal: Wine's console shows the
// console cells on the terminal with escape sequences and makes key events of what is typed,
// so the Windows console host is driven end to end with real keys. (The keypad's ENTER cannot
// be sent this way: Wine reads ESC O M as Alt-O and M. The console key tests of the Windows
// build check its scan code.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/boards/board_builder.hpp"
#include "testkit/boards/file_bytes.hpp"
#include "testkit/boards/scratch_folder.hpp"
#include "testkit/checks/posix/pty_terminal.hpp"
#include "testkit/checks/posix/whole_run_script.hpp"
#include "testkit/posix/process_run.hpp"
#include "testkit/posix/wine_path.hpp"
#include "testkit/summary_text.hpp"

namespace veltra::testkit {
namespace {

namespace layout = board_layout;

class WineConsoleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = VELTRA_WINDOWS_BUILD;
    board_ = FourUserBoard("WINE BOARD");
    board_.user_folder = WindowsPath(folder_.path()) + "\\";
    user_file_ = board_.WriteTo(folder_.path());
    before_ = ReadFileBytes(user_file_);
  }

  // veltra.exe, or with `held` the test build, veltra-held.exe, with those variables too.
  PtyTerminal Start(std::vector<std::string> held = {}) {
    SpawnOptions options;
    options.directory = folder_.path().string();
    if (const char* home = std::getenv("HOME"))
      options.environment.push_back(std::string("HOME=") + home);
    options.environment.insert(options.environment.end(), held.begin(), held.end());
    options.arguments = {(build_ / (held.empty() ? "veltra.exe" : "veltra-held.exe")).string()};
    return PtyTerminal((build_ / "run-under-wine").string(), options);
  }

  // veltra.exe with these arguments, in the folder `options` names (else the board's).
  PtyTerminal StartWith(std::vector<std::string> arguments, SpawnOptions options = {}) {
    if (options.directory.empty()) options.directory = folder_.path().string();
    options.arguments = {(build_ / "veltra.exe").string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return PtyTerminal((build_ / "run-under-wine").string(), options);
  }

  // Wine's console is slower to start, and to pass a key on, than a terminal: the patience
  // given to each screen a key brings.
  static constexpr Milliseconds kKeyPatience = 30000ms;
  static ::testing::AssertionResult ChooseUpToTheMenu(PtyTerminal& terminal) {
    return WalkToTheReplacementMenu(terminal, "WINE BOARD", 30000ms, kKeyPatience);
  }

  bool UserFileUnchanged() const { return ReadFileBytes(user_file_) == before_; }

  std::filesystem::path build_;
  TemporaryFolder folder_;
  Board board_;
  std::filesystem::path user_file_;
  std::string before_;
};

TEST_F(WineConsoleRun, FromTheTitleBoxToTheCompletionLine) {
  PtyTerminal terminal = Start();
  ASSERT_TRUE(ChooseUpToTheMenu(terminal));
  terminal.Send("z");
  EXPECT_EQ(terminal.WaitForExit(20000ms), (ExitStatus{0, 0}));
  // The summary lines after the run may have scrolled the screen up.
  EXPECT_NE(terminal.screen().Text().find("Operation is complete - 2 user records were updated."),
            std::string::npos)
      << terminal.screen().Text();
  EXPECT_TRUE(OnlyProtocolsChanged(before_, ReadFileBytes(user_file_), board_.record_length,
                                   kWalkRecords, kZmodem));
}

TEST_F(WineConsoleRun, EscapeAtTheMenuEndsWithNothingChanged) {
  PtyTerminal terminal = Start();
  ASSERT_TRUE(ChooseUpToTheMenu(terminal));
  terminal.Send("\x1b");
  EXPECT_EQ(terminal.WaitForExit(20000ms), (ExitStatus{0, 0}));
  EXPECT_TRUE(UserFileUnchanged());
}

TEST_F(WineConsoleRun, CtrlCBeforeThePassEndsWithNothingChanged) {
  PtyTerminal terminal = Start();
  ASSERT_TRUE(terminal.WaitForText(8, "Please tag security levels to modify", 30000ms));
  terminal.Send(" ");
  ASSERT_TRUE(terminal.WaitForText(11, "(\u2666)-New User", kKeyPatience));
  terminal.Send("\x03");
  EXPECT_EQ(terminal.WaitForExit(20000ms), (ExitStatus{130, 0}));
  EXPECT_TRUE(UserFileUnchanged());
}

TEST_F(WineConsoleRun, ListKeysMoveAsOnAPc) {
  // Twenty levels, L01 to L20: more than the list's box shows at once.
  Board board;
  board.name = "WINE BOARD";
  for (int n = 1; n <= 20; ++n) {
    board.AddLevel(static_cast<std::uint16_t>(n), (n < 10 ? "L0" : "L") + std::to_string(n));
  }
  board.AddUser({.name = "JOHN DOE", .level = "L01", .protocol = 2});
  board.user_folder = WindowsPath(folder_.path()) + "\\";
  board.WriteTo(folder_.path());
  before_ = ReadFileBytes(user_file_);

  PtyTerminal terminal = Start();
  ASSERT_TRUE(terminal.WaitForText(8, "Please tag security levels to modify", 30000ms));
  struct Step {
    const char* what;
    std::vector<const char*> keys;
    const char* shown;
  } const steps[] = {
      {"Ctrl-End", {"\x1b[1;5F"}, "(\u2666)-L20"},
      {"Home", {"\x1b[H"}, "(\u2666)-L01"},
      {"End", {"\x1b[F"}, "( )-L20"},
      {"Ctrl-Home", {"\x1b[1;5H"}, "( )-L01"},
      {"PgDn", {"\x1b[6~"}, "(\u2666)-L09"},
      {"Ctrl-PgUp", {"\x1b[5;5~"}, "(\u2666)-L01"},
      {"Ctrl-PgDn", {"\x1b[6;5~"}, "( )-L09"},
      {"PgUp", {"\x1b[5~"}, "( )-L01"},
      {"Down Down", {"\x1b[B", "\x1b[B"}, "(\u2666)-L03"},
      {"Up", {"\x1b[A"}, "(\u2666)-L01"},  // as the terminal host moves
  };
  // This list takes keys typed ahead: the keys of a step go at once, and the step is judged
  // once the screen has changed and shows what the step brings.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string before = terminal.screen().Text();
    for (const char* key : step.keys) terminal.Send(key);
    terminal.Send(" ");
    EXPECT_TRUE(terminal.WaitUntil(
        [&] {
          std::string now = terminal.screen().Text();
          return now != before && now.find(step.shown) != std::string::npos;
        },
        kKeyPatience))
        << terminal.screen().Text();
  }
  terminal.Send("\x03");
  EXPECT_EQ(terminal.WaitForExit(20000ms), (ExitStatus{130, 0}));
  EXPECT_TRUE(UserFileUnchanged());
}

TEST_F(WineConsoleRun, CtrlCAfterTheCompletionLineOnlyEndsThePause) {
  PtyTerminal terminal = Start();
  ASSERT_TRUE(ChooseUpToTheMenu(terminal));
  terminal.Send("z");
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return terminal.screen().Text().find("Operation is complete") != std::string::npos; },
      20000ms));
  terminal.Send("\x03");
  EXPECT_EQ(terminal.WaitForExit(20000ms), (ExitStatus{0, 0}));
  EXPECT_FALSE(UserFileUnchanged());
}

// Ctrl-C with the test build's pass held at a record: the program goes on once the stop has
// come, finishes that record, and ends with 130; every record up to it is changed, none after
// it, and none by halves.
TEST_F(WineConsoleRun, CtrlCDuringThePassFinishesTheRecordInHand) {
  Board board;
  board.name = "WINE BOARD";
  board.AddLevel(20, "Normal").AddLevel(10, "New User").AddLevel(99, "Sysop");
  constexpr int kUsers = 3000;
  for (int i = 0; i < kUsers; ++i)
    board.AddUser({.name = "USER", .level = "Normal", .protocol = 2});
  board.user_folder = WindowsPath(folder_.path()) + "\\";
  board.WriteTo(folder_.path());
  before_ = ReadFileBytes(user_file_);

  for (int held_at : {1, kUsers / 2, kUsers}) {
    SCOPED_TRACE("held at record " + std::to_string(held_at));
    WriteFileBytes(user_file_, before_);
    const std::filesystem::path held_file = folder_.path() / "held.txt";
    PtyTerminal terminal = Start({"VELTRA_HOLD_AT=pass:" + std::to_string(held_at),
                                  "VELTRA_HOLD_FILE=" + WindowsPath(held_file)});
    ASSERT_TRUE(ChooseUpToTheMenu(terminal));
    terminal.Send("z");
    ASSERT_TRUE(terminal.WaitUntil([&] { return std::filesystem::exists(held_file); }, 60000ms))
        << terminal.screen().Text();
    EXPECT_EQ(ReadFileBytes(held_file), "pass " + std::to_string(held_at) + "\n");
    terminal.Send("\x03");
    EXPECT_EQ(terminal.WaitForExit(30000ms), (ExitStatus{130, 0})) << terminal.screen().Text();
    std::string after = ReadFileBytes(user_file_);
    ASSERT_EQ(after.size(), before_.size());
    const std::size_t record = board.record_length;
    for (int n = 1; n <= kUsers; ++n) {
      std::size_t at = static_cast<std::size_t>(n) * record;
      bool is_changed = after[at + layout::kUserProtocol] == kZmodem;
      if (is_changed != (n <= held_at)) {
        ADD_FAILURE() << "record " << n << (is_changed ? " changed" : " left");
        break;
      }
      ASSERT_EQ(after.compare(at, layout::kUserProtocol, before_, at, layout::kUserProtocol), 0);
    }
    std::filesystem::remove(held_file);
    if (HasFailure()) return;
  }
}

TEST_F(WineConsoleRun, BatchRunJournalAndUndo) {
  // A batch run, without the console screens: the Normal users with Xmodem (JOHN DOE) get
  // Zmodem, the change is journalled in the test's folder, and --undo puts the byte back.
  std::string journal = WindowsPath(folder_.path()) + "\\run.vjournal";
  {
    PtyTerminal batch =
        StartWith({"--levels", "Normal", "--protocols", "X", "--to", "Z", "--journal", journal});
    EXPECT_EQ(batch.WaitForExit(30000ms), (ExitStatus{0, 0})) << batch.screen().Text();
    EXPECT_NE(batch.screen().Text().find("veltra: 1 record changed"), std::string::npos)
        << batch.screen().Text();
  }
  constexpr std::size_t kJohnDoe[] = {1};
  EXPECT_TRUE(OnlyProtocolsChanged(before_, ReadFileBytes(user_file_), board_.record_length,
                                   kJohnDoe, kZmodem));
  {
    PtyTerminal undo = StartWith({"--undo", journal, "--no-journal"});
    EXPECT_EQ(undo.WaitForExit(30000ms), (ExitStatus{0, 0})) << undo.screen().Text();
  }
  EXPECT_TRUE(UserFileUnchanged());
}

// The lock file of veltra.exe beside the user file: a hard link planted at its path is left
// as it is and the run refuses, naming it; a lock file left behind is taken over and removed;
// after a run none is left.
TEST_F(WineConsoleRun, TheLockFileBesideTheUserFileIsVeltrasOwnAndGoneAfterTheRun) {
  const std::filesystem::path lock = user_file_.string() + ".veltra-lock";
  const std::vector<std::string> batch = {"--levels", "Normal", "--protocols", "X",
                                          "--to",     "Z",      "--no-journal"};
  std::filesystem::create_hard_link(user_file_, lock);
  {
    PtyTerminal refused = StartWith(batch);
    EXPECT_EQ(refused.WaitForExit(30000ms), (ExitStatus{1, 0})) << refused.screen().Text();
    // The summary's lines read whole again.
    std::string rows = Unwrapped(refused.screen().LinesText());
    EXPECT_NE(rows.find("the lock file " + WindowsPath(lock) +
                        " is a file with 2 names (a hard link), not VELTRA's own file; it was "
                        "left untouched"),
              std::string::npos)
        << refused.screen().Text();
  }
  EXPECT_TRUE(UserFileUnchanged());
  EXPECT_EQ(std::filesystem::hard_link_count(lock), 2u);
  std::filesystem::remove(lock);
  WriteFileBytes(lock, "");
  {
    PtyTerminal taken_over = StartWith(batch);
    EXPECT_EQ(taken_over.WaitForExit(30000ms), (ExitStatus{0, 0})) << taken_over.screen().Text();
  }
  EXPECT_FALSE(UserFileUnchanged());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
}

// A dry run of veltra.exe opens the user file for reading only and commits nothing: it ends
// normally, writes no byte and makes no journal.
TEST_F(WineConsoleRun, BatchDryRunWritesNothing) {
  std::string journal = WindowsPath(folder_.path()) + "\\dry.vjournal";
  PtyTerminal dry = StartWith(
      {"--dry-run", "--levels", "Normal", "--protocols", "X", "--to", "Z", "--journal", journal});
  EXPECT_EQ(dry.WaitForExit(30000ms), (ExitStatus{0, 0})) << dry.screen().Text();
  EXPECT_NE(dry.screen().Text().find("veltra: dry run: 1 record would change; nothing was written"),
            std::string::npos)
      << dry.screen().Text();
  EXPECT_TRUE(UserFileUnchanged());
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "dry.vjournal"));
}

// An undo of a named journal started in another folder (the root) runs in the board's folder
// the journal names: no --board is needed.
TEST_F(WineConsoleRun, AnUndoOfANamedJournalRunsFromAnyFolder) {
  std::string journal = WindowsPath(folder_.path()) + "\\run.vjournal";
  auto run = [&](const std::string& directory, std::vector<std::string> arguments) {
    PtyTerminal program = StartWith(std::move(arguments), {.directory = directory});
    EXPECT_EQ(program.WaitForExit(30000ms), (ExitStatus{0, 0})) << program.screen().Text();
  };
  run(folder_.path().string(),
      {"--levels", "Normal", "--protocols", "X", "--to", "Z", "--journal", journal});
  ASSERT_FALSE(UserFileUnchanged());
  run("/", {"--undo", journal, "--no-journal"});
  EXPECT_TRUE(UserFileUnchanged());
}

// Without --journal the journal goes to the state folder under %LOCALAPPDATA%, its path written
// with the system's own separators, and --undo with no journal named finds it there as the
// newest journal of this board's user file.
TEST_F(WineConsoleRun, TheDefaultJournalIsInTheStateFolderAndTheUndoFindsIt) {
  auto run = [&](std::vector<std::string> arguments) {
    PtyTerminal program = StartWith(std::move(arguments));
    EXPECT_EQ(program.WaitForExit(30000ms), (ExitStatus{0, 0})) << program.screen().Text();
    // A path longer than a row runs on into the next: the rows read as the lines written,
    // each summary line whole.
    return Unwrapped(program.screen().LinesText());
  };
  std::string said = run({"--levels", "Normal", "--protocols", "X", "--to", "Z"});
  std::size_t from = said.find("veltra: journal ");
  ASSERT_NE(from, std::string::npos) << said;
  std::size_t end = said.find(".vjournal", from);
  ASSERT_NE(end, std::string::npos) << said;
  std::string journal = said.substr(from + 16, end + 9 - from - 16);
  EXPECT_NE(journal.find("\\AppData\\Local\\veltra\\"), std::string::npos) << journal;
  EXPECT_EQ(journal.find('/'), std::string::npos) << journal;
  constexpr std::size_t kJohnDoe[] = {1};
  EXPECT_TRUE(OnlyProtocolsChanged(before_, ReadFileBytes(user_file_), board_.record_length,
                                   kJohnDoe, kZmodem));

  std::string undone = run({"--undo", "--no-journal"});
  EXPECT_NE(undone.find("veltra: undid " + journal + ": 1 restored"), std::string::npos) << undone;
  EXPECT_TRUE(UserFileUnchanged());
}

// A level name in code page 437 (E1h, the sharp s), typed as the glyph the list shows: Windows
// hands the program its command line as characters, which the ANSI code page of argv would
// lose; and a name two levels share but for case is refused, nothing written.
TEST_F(WineConsoleRun, BatchWordsAreReadAsTheGlyphsTyped) {
  Board board = FourUserBoard("WINE BOARD");
  board.user_folder = WindowsPath(folder_.path()) + "\\";
  board.AddLevel(30, "Sub\xE1").AddLevel(40, "NORMAL");
  board.AddUser({.name = "HANS", .level = "Sub\xE1", .protocol = 2});
  user_file_ = board.WriteTo(folder_.path());
  before_ = ReadFileBytes(user_file_);
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--no-journal");
    return StartWith(std::move(arguments), {.environment = {"LANG=C.UTF-8"}});
  };
  {
    PtyTerminal refused = run({"--levels", "normal", "--protocols", "X", "--to", "Z"});
    EXPECT_EQ(refused.WaitForExit(30000ms), (ExitStatus{2, 0})) << refused.screen().Text();
    EXPECT_NE(refused.screen().Text().find("is ambiguous"), std::string::npos)
        << refused.screen().Text();
  }
  EXPECT_TRUE(UserFileUnchanged());
  {
    PtyTerminal batch = run({"--levels", "Sub\u00DF", "--protocols", "X", "--to", "Z"});
    EXPECT_EQ(batch.WaitForExit(30000ms), (ExitStatus{0, 0})) << batch.screen().Text();
  }
  constexpr std::size_t kHans[] = {5};
  EXPECT_TRUE(OnlyProtocolsChanged(before_, ReadFileBytes(user_file_), board.record_length, kHans,
                                   kZmodem));
}

std::string Blanked(const std::string& text) {
  std::string blanked;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank) {
      blanked += c;
    } else if (!blanked.empty() && blanked.back() != ' ') {
      blanked += ' ';
    }
  }
  return blanked;
}

// The refusals and errors of the command line and of a batch run, as the Windows build prints
// them: what failed, the Windows path and the system's message text, what to do, and the exit
// status. The POSIX build's cases are in tests/system/command_line.
TEST_F(WineConsoleRun, RefusalsAndErrorsSayWhatFailedWhyAndWhatToDo) {
  std::filesystem::create_directory(folder_.path() / "empty");
  std::filesystem::create_directory(folder_.path() / "folder-board");
  board_.user_folder = WindowsPath(folder_.path() / "folder-board") + "\\";
  board_.WriteTo(folder_.path() / "folder-board");
  std::filesystem::remove(folder_.path() / "folder-board" / "ALLUSERS.DAT");
  std::filesystem::create_directory(folder_.path() / "folder-board" / "ALLUSERS.DAT");
  std::filesystem::create_directory(folder_.path() / "read-only");
  board_.user_folder = WindowsPath(folder_.path() / "read-only") + "\\";
  board_.WriteTo(folder_.path() / "read-only");
  std::filesystem::permissions(folder_.path() / "read-only" / "ALLUSERS.DAT",
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  std::string here = WindowsPath(folder_.path());
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    ExitStatus status;
    std::vector<std::string> said;
  } const cases[] = {
      {"a board folder that is not there",
       {"--board", here + "\\none"},
       {2, 0},
       {"veltra: --board " + here + "\\none: cannot use it as the board's folder: ",
        "veltra: name the folder that holds MAKEWILD.DAT; nothing was read"}},
      {"an option after the end of options",
       {"--", "--undo"},
       {2, 0},
       {"veltra: the interactive run takes no arguments, not '--undo' (words after '--' are not "
        "options)"}},
      {"no board in the folder",
       {"--board", here + "\\empty", "--levels", "Normal", "--protocols", "X", "--to", "Z"},
       {1, 0},
       {"veltra: error: Unable to locate MAKEWILD.DAT (looked in " + here +
            "\\empty, then along "
            "PATH in ",
        "veltra: start veltra in the board's folder", "veltra: nothing was changed"}},
      {"cmd's way of asking for help",
       {"/?"},
       {0, 0},
       {"Exit status: 0 done", "veltra-manual.txt"}},
      {"a board folder whose closing quote was taken for a character",
       {"--board", here + "\\empty\"", "--list"},
       {2, 0},
       {"veltra: --board ends with a quote, which no folder's name does",
        "write the folder without its last backslash"}},
      {"a read-only user file",
       {"--board", here + "\\read-only", "--levels", "Normal", "--protocols", "X", "--to", "Z",
        "--no-journal"},
       {1, 0},
       {"veltra: error: cannot open ALLUSERS.DAT for writing",
        "clear its read-only attribute (attrib -r ALLUSERS.DAT in its folder)",
        "veltra: nothing was changed"}},
      {"a user file that is a folder",
       {"--board", here + "\\folder-board", "--levels", "Normal", "--protocols", "X", "--to", "Z",
        "--no-journal"},
       {1, 0},
       {"veltra: error: cannot open ALLUSERS.DAT for writing - " + here +
            "\\folder-board\\ALLUSERS.DAT: ",
        "(shown as ECode error 261)", "veltra: nothing was changed"}},
  };
  for (const Case& c : cases) {
    // Wide enough that no message wraps: Wine's console may drop the rest of a wrapped line.
    PtyTerminal program = StartWith(c.arguments, {.columns = 250});
    EXPECT_EQ(program.WaitForExit(30000ms), c.status) << c.what;
    // The rows read as one text, every run of blanks and line ends as one blank, each summary
    // line whole.
    std::string text = Blanked(Unwrapped(program.screen().Text()));
    for (const std::string& part : c.said) {
      EXPECT_NE(text.find(Blanked(part)), std::string::npos) << c.what << ": " << part << "\n"
                                                             << program.screen().Text();
    }
  }
  EXPECT_TRUE(UserFileUnchanged());
}

// Standard input and output that are no console window: the interactive run says so, with the
// veltra: prefix, and points to batch mode and --list; nothing is read.
TEST_F(WineConsoleRun, WithoutAConsoleTheRunPointsToBatchModeAndList) {
  ProcessRun run =
      RunProcess((build_ / "run-under-wine").string(), {(build_ / "veltra.exe").string()},
                 folder_.path().string(),
                 {"HOME=" + std::string(std::getenv("HOME") ? std::getenv("HOME") : "/")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  std::string err = run.err;
  std::erase(err, '\r');
  EXPECT_EQ(err,
            "veltra: standard input and output are not both a console window, and the\n"
            "veltra:   interactive run works on the screen and keyboard of one\n"
            "veltra: without one, give the change as a batch run (--levels, --protocols and\n"
            "veltra:   --to), or see what the board offers with --list; 'veltra --help' says\n"
            "veltra:   more\n");
  EXPECT_TRUE(UserFileUnchanged());
}

}  // namespace
}  // namespace veltra::testkit
