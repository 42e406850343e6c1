/*
 * Works from the command line and the named journal's header; the second function singles out one
 * nullopt of the first, a recorded folder that has vanished.
 */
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

std::optional<std::string> GoneJournalBoard(const CommandLine& command) {
  if (command.board_folder || !command.undo_journal) return std::nullopt;
  std::string problem;
  std::optional<journal::JournalReader> reader =
      journal::OpenJournal(platform::SystemJournalHost(), *command.undo_journal, problem);
  // The problem text is dropped here because RunUndo opens the named journal again and prints why
  // it was refused.
  if (!reader) return std::nullopt;
  const std::string& board = reader->header().board;
  if (board.empty() || platform::IsFolder(board)) return std::nullopt;
  return board;
}

}  // namespace veltra
