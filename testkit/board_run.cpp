/*
 * Sets up a program on a scripted machine in a board's folder, queues its keys and runs it whole
 * or one stage at a time. DOS and journal calls pass through the fault decorators, and the user
 * file's bytes can be compared before and after the run.
 */
#include "testkit/board_run.hpp"

#include "app/entry.hpp"
#include "app/main_sequence.hpp"
#include "platform/failure.hpp"
#include "platform/pc_keys.hpp"
#include "reports/error_trap.hpp"
#include "testkit/boards/file_bytes.hpp"

namespace veltra::testkit {

// Members are built in the order the class declares them: the scratch folder must exist before its
// path is taken and the DOS layer starts in it.
BoardRun::BoardRun(bool colour_display, FolderPlace place)
    : own_folder_(std::make_unique<TemporaryFolder>(place)),
      folder_(own_folder_->path()),
      host_dos({}, folder_.string()),
      scripted(colour_display, &faulty, &faulty_journal) {}

BoardRun::BoardRun(const std::filesystem::path& folder, bool colour_display)
    : folder_(folder),
      host_dos({}, folder_.string()),
      scripted(colour_display, &faulty, &faulty_journal) {}

BoardRun::BoardRun(const std::filesystem::path& folder, std::vector<std::string> environment)
    : folder_(folder),
      host_dos(std::move(environment), folder_.string()),
      scripted(true, &faulty, &faulty_journal) {}

std::filesystem::path BoardRun::Write(const Board& board) {
  user_file = board.WriteTo(folder_);
  // Read back from the disk, as After() does, so both sides of a comparison come from the file.
  before = ReadFileBytes(user_file);
  return user_file;
}

std::string BoardRun::After() const {
  return ReadFileBytes(user_file);
}

void BoardRun::StartUp() {
  // Qualified, because the member of the same name hides the program's own function.
  veltra::StartUp(program());
  run().dos3_or_later = true;
}

int BoardRun::RunTrapped(const std::function<void(Program&)>& stage) {
  return scripted.RunToEnd([&](Program& p) {
    try {
      stage(p);
    } catch (const platform::AbruptEnd& end) {
      // Other abrupt ends go on to RunToEnd; a platform failure enters the trap inside the
      // callback, so what the trap raises gets there too.
      if (end.cause != platform::AbruptEnd::Cause::kPlatformFailure) throw;
      ErrorTrap(p, end.number);
    }
  });
}

int BoardRun::Run(const Board& board) {
  Write(board);
  return Run();
}

int BoardRun::Run() {
  return RunProgram(program());
}

void BoardRun::TagInList(std::initializer_list<int> positions) {
  TagInList(std::vector<int>(positions));
}

void BoardRun::TagInList(const std::vector<int>& positions) {
  // Carried from one position to the next: {1, 3} types Down, Space, Down, Down, Space, then
  // Enter. This counts from a cursor on entry 0.
  int at = 0;
  for (int position : positions) {
    for (; at < position; ++at) scripted.host.Type(platform::pc_key::kDown);
    scripted.host.Type(platform::pc_key::kSpace);
  }
  scripted.host.Type(platform::pc_key::kEnter);
}

void BoardRun::Choose(char letter) {
  scripted.host.TypeText(std::string(1, letter));
}

}  // namespace veltra::testkit
