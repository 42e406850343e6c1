// The run-wide state of one run of the program, created by the entry and handed down by
// reference to every routine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/console_services.hpp"
#include "platform/dos.hpp"
#include "platform/machine.hpp"

namespace veltra {

struct ProtocolEntry {
  std::string name;    // at most 12 characters
  std::string letter;  // one character; a single blank marks an unassigned external slot
  bool tagged = false;
};

inline constexpr int kProtocolEntries = 21;
inline constexpr int kLevelSlots = 101;

struct RunState {
  std::array<ProtocolEntry, kProtocolEntries> protocol_table{};
  int last_protocol = 20;
  std::array<std::string, kLevelSlots> level_list{};
  int last_level = -1;
  std::array<bool, kLevelSlots> level_tagged{};
  int levels_tagged = 0;
  std::string context_message;
  int host_dos_version = 0;
  bool dos3_or_later = false;
  std::string board_name;
  std::string board_version_text;
  int board_version = 0;
  std::string user_file_path;
  int replacement_index = 0;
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
};

struct FailureState {
  int failure_code = 0;
  int element_index = 0;
};

// The colour pair, the attribute of the pair last selected, and the key prompt's variables.
struct ConsoleState {
  int fore_colour = 7;
  int back_colour = 0;
  int current_attribute = 0x07;
  std::array<std::string, 3> title_lines{};
  std::string accepted_letters;
  std::string key_pressed;
  bool escape_flag = false;
};

struct Program {
  Program(platform::Machine& machine_in, platform::Dos& dos_in)
      : machine(machine_in), dos(dos_in), console(machine_in) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  platform::Machine& machine;
  platform::Dos& dos;
  Console console;
  ConsoleState screen;
  RunState run;
  RecordAccess access;
  FailureState failure;
};

}  // namespace veltra
