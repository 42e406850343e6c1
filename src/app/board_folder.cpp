#include "app/board_folder.hpp"

#include "journal/journal_reader.hpp"
#include "platform/journal_host.hpp"

namespace veltra {

std::optional<std::string> BoardFolderOf(const CommandLine& command) {
  if (command.board_folder) return command.board_folder;
  if (command.undo_journal) {
    return journal::BoardOf(platform::SystemJournalHost(), *command.undo_journal);
  }
  return std::nullopt;
}

}  // namespace veltra
