// A program on a scripted machine: what most tests drive.
#pragma once

#include <functional>
#include <string>

#include "runtime/program.hpp"
#include "testkit/scripted.hpp"
#include "testkit/stub_dos.hpp"

namespace veltra::testkit {

struct ScriptedProgram {
  explicit ScriptedProgram(bool colour_display = true, platform::Dos* dos_in = nullptr,
                           platform::JournalHost* journal_host = nullptr)
      : host(colour_display),
        machine(host),
        dos(dos_in ? *dos_in : stub_dos),
        program(machine, dos, journal_host ? *journal_host : platform::SystemJournalHost()) {}

  // Runs a routine that ends the program; returns the exit status it ended with, or -1 when
  // it came back.
  int RunToEnd(const std::function<void(Program&)>& routine);

  std::string Row(int row) const { return platform::ScreenRow(machine, row); }
  std::string Text(int row, int first, int last) const {
    return platform::ScreenText(machine, row, first, last);
  }
  int Attribute(int row, int column) const { return machine.AttributeAt(row, column); }

  platform::ScriptedHost host;
  platform::Machine machine;
  StubDos stub_dos;
  platform::Dos& dos;
  Program program;
};

// Row text with the frame's side bars and surrounding blanks taken off.
std::string Trimmed(const std::string& row);
// The first column (1-80) at which `text` stands on the row, 0 when absent.
int ColumnOf(const std::string& row, const std::string& text);

}  // namespace veltra::testkit
