#include "platform/windows/console_host_windows.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.hpp"
#include "platform/environment.hpp"
#include "platform/failure.hpp"
#include "platform/pc_keys.hpp"
#include "platform/windows/console_keys_windows.hpp"

namespace veltra::platform {

namespace {

// Keys and resizes only: no echo, no line editing, no mouse or quick edit taking the keys;
// Ctrl-C stays processed, so that it arrives at the control handler as a stop request.
constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;

// A cell of video memory as a console cell: the glyph of code page 437, and the attribute
// byte as it is, since the console's attribute bits are the PC's. Bit 7, blink on the PC, is
// the console's bright background, as the PC showed it with blinking switched off.
CHAR_INFO CellFor(std::uint8_t character, std::uint8_t attribute) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<wchar_t>(cp437::Utf16(character));
  cell.Attributes = attribute;
  return cell;
}

// The tick count, as cheap to read as a clock can be, for the frame cap and the look at the
// stop events, which long work asks for at every step; a clock tick (about 16 ms) fine.
std::chrono::steady_clock::time_point TickNow() {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(::GetTickCount64()));
}

bool SameRow(const std::array<CHAR_INFO, Machine::kColumns>& a,
             const std::array<CHAR_INFO, Machine::kColumns>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(CHAR_INFO) * a.size()) == 0;
}

}  // namespace

SavedConsole::SavedConsole(HANDLE input, HANDLE output) : input_(input), output_(output) {
  ::GetConsoleMode(input_, &input_mode_);
  ::GetConsoleMode(output_, &output_mode_);
  ::GetConsoleCursorInfo(output_, &cursor_);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  attributes_ = ::GetConsoleScreenBufferInfo(output_, &info) ? info.wAttributes : 0x07;
  ::SetConsoleMode(input_, kInputMode);
}

SavedConsole::~SavedConsole() {
  ::SetConsoleMode(input_, input_mode_);
  ::SetConsoleMode(output_, output_mode_);
  ::SetConsoleCursorInfo(output_, &cursor_);
  ::SetConsoleTextAttribute(output_, attributes_);
}

std::optional<COORD> ConsoleWindowSize(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return std::nullopt;
  SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  return COORD{std::min(columns, info.dwSize.X), std::min(rows, info.dwSize.Y)};
}

ConsoleHost::ConsoleHost(HANDLE input, HANDLE output)
    : InteractiveHost(SIGTERM), input_(input), output_(output), saved_(input, output) {
  colour_ = ProcessVariable("NO_COLOR").value_or("").empty();
  resized_ = true;
}

void ConsoleHost::Invalidate() {
  row_valid_.fill(false);
  shown_cursor_.reset();
}

void ConsoleHost::TakeStops() {
  stops().Keep(stops_.Take());
}

InteractiveHost::Clock::time_point ConsoleHost::CheapNow() {
  return TickNow();
}

bool ConsoleHost::TakeKeys(Machine& machine) {
  bool typed = false;
  while (!input_gone_) {
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(input_, &waiting)) {
      input_gone_ = true;
      break;
    }
    if (waiting == 0) break;
    std::array<INPUT_RECORD, 64> records{};
    DWORD read = 0;
    if (!::ReadConsoleInputW(input_, records.data(),
                             std::min<DWORD>(waiting, static_cast<DWORD>(records.size())), &read)) {
      input_gone_ = true;
      break;
    }
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
      if (record.EventType != KEY_EVENT) continue;
      // Ctrl-C only reaches here as a key when the console does not process it.
      for (KeyStroke stroke : PcKeysFor(record.Event.KeyEvent)) {
        if (Deliver(machine, stroke)) typed = true;
      }
    }
  }
  return typed;
}

void ConsoleHost::WaitForEvents(std::optional<Clock::time_point> deadline) {
  HANDLE watched[] = {stops_.interrupt_event(), stops_.close_event(), input_};
  DWORD count = input_gone_ ? 2 : 3;
  DWORD timeout = deadline ? static_cast<DWORD>(MillisecondsUntil(*deadline)) : INFINITE;
  DWORD result = ::WaitForMultipleObjects(count, watched, FALSE, timeout);
  if (result == WAIT_FAILED) throw PlatformFailure(kDeviceIoError);
  if (result == WAIT_OBJECT_0 || result == WAIT_OBJECT_0 + 1) TakeStops();
}

void ConsoleHost::FollowWindow() {
  // The screen goes where the window now is, all of it written again.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(output_, &info)) {
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
    COORD size = ConsoleWindowSize(output_).value_or(COORD{Machine::kColumns, Machine::kRows});
    visible_rows_ = std::min<int>(size.Y, Machine::kRows);
    DWORD written = 0;
    for (SHORT row = 0; row < size.Y; ++row) {
      COORD start{origin_.X, static_cast<SHORT>(origin_.Y + row)};
      ::FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(size.X), start, &written);
      ::FillConsoleOutputAttribute(output_, 0x07, static_cast<DWORD>(size.X), start, &written);
    }
  }
  Invalidate();
  resized_ = false;
}

void ConsoleHost::Draw(const Machine& machine, bool) {
  if (resized_) FollowWindow();
  for (int row = 0; row < visible_rows_; ++row) {
    Row cells{};
    for (int column = 0; column < Machine::kColumns; ++column) {
      cells[column] = CellFor(machine.CharacterAt(row + 1, column + 1),
                              machine.AttributeAt(row + 1, column + 1));
    }
    if (row_valid_[row] && SameRow(cells, shown_[row])) continue;
    SMALL_RECT region{origin_.X, static_cast<SHORT>(origin_.Y + row),
                      static_cast<SHORT>(origin_.X + Machine::kColumns - 1),
                      static_cast<SHORT>(origin_.Y + row)};
    ::WriteConsoleOutputW(output_, cells.data(), COORD{Machine::kColumns, 1}, COORD{0, 0}, &region);
    shown_[row] = cells;
    row_valid_[row] = true;
  }
  Cursor cursor = machine.cursor();
  if (cursor.row > visible_rows_) cursor.visible = false;
  if (!shown_cursor_ || shown_cursor_->row != cursor.row ||
      shown_cursor_->column != cursor.column || shown_cursor_->visible != cursor.visible) {
    CONSOLE_CURSOR_INFO shape{};
    if (!::GetConsoleCursorInfo(output_, &shape)) shape.dwSize = 25;
    shape.bVisible = cursor.visible ? TRUE : FALSE;
    if (cursor.visible) {
      ::SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(origin_.X + cursor.column - 1),
                                                static_cast<SHORT>(origin_.Y + cursor.row - 1)});
    }
    ::SetConsoleCursorInfo(output_, &shape);
    shown_cursor_ = cursor;
  }
}

void ConsoleHost::StartTone(int frequency_hz, int milliseconds) {
  // Beep may wait for the tone's end, or return at once: the wait after it makes up the rest.
  ::Beep(static_cast<DWORD>(std::clamp(frequency_hz, 37, 32767)), static_cast<DWORD>(milliseconds));
}

void ConsoleHost::WaitForStops(Clock::time_point deadline) {
  HANDLE watched[] = {stops_.interrupt_event(), stops_.close_event()};
  DWORD waited =
      ::WaitForMultipleObjects(2, watched, FALSE, static_cast<DWORD>(MillisecondsUntil(deadline)));
  if (waited != WAIT_TIMEOUT) TakeStops();
}

double ConsoleHost::SecondsSinceMidnight() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

}  // namespace veltra::platform
