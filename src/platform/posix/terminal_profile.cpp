#include "platform/posix/terminal_profile.hpp"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/environment.hpp"

// term.h defines macros with everyday names (columns, lines); it stays in this file alone.
#include <curses.h>
#include <term.h>

namespace veltra::platform {

namespace {

std::optional<std::string> Variable(const char* name) {
  return ProcessVariable(name);
}

// Letters and digits only, in upper case: "utf-8", "UTF8" and "utf_8" are one name.
std::string Folded(const std::string& name) {
  std::string folded;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return folded;
}

// The codeset part of a locale name ("de_DE.ISO-8859-1@euro" gives "ISO-8859-1").
std::string CodesetInName(const std::string& locale_name) {
  std::size_t dot = locale_name.find('.');
  if (dot == std::string::npos) return "";
  std::size_t at = locale_name.find('@', dot);
  return locale_name.substr(dot + 1, at == std::string::npos ? std::string::npos : at - dot - 1);
}

std::string LocaleCodeset() {
  // The environment's locale is taken for a moment and the program's own put back, so that
  // nothing else in the program reads or writes text by the locale. (newlocale would not touch
  // the program's locale at all, but glibc's loses memory in it when LOCPATH is set.)
  std::string own = ::setlocale(LC_CTYPE, nullptr);
  if (::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = ::nl_langinfo(CODESET);
    ::setlocale(LC_CTYPE, own.c_str());
    return codeset;
  }
  // A locale that is named but not installed: go by its name, as far as it says.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto value = Variable(name);
    if (value && !value->empty()) return CodesetInName(*value);
  }
  return "";
}

std::optional<Charset> ChosenCharset(const std::string& name) {
  std::string folded = Folded(name);
  if (folded == "UTF8") return Charset::kUtf8;
  if (folded == "CP437" || folded == "IBM437") return Charset::kCp437;
  if (folded == "ASCII") return Charset::kAscii;
  return std::nullopt;
}

// A string capability as the terminal is to get it: the delays terminfo writes into it
// ("$<5>", meant for the padding of slow lines) are left out.
std::string Capability(const char* name) {
  std::string capability_name = name;
  char* value = ::tigetstr(capability_name.data());
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  std::string text = value;
  for (std::size_t delay = text.find("$<"); delay != std::string::npos;
       delay = text.find("$<", delay)) {
    std::size_t end = text.find('>', delay);
    if (end == std::string::npos) break;
    text.erase(delay, end - delay + 1);
  }
  return text;
}

LineDrawing LineDrawingOf() {
  LineDrawing drawing;
  drawing.prepare = Capability("enacs");
  drawing.enter = Capability("smacs");
  drawing.leave = Capability("rmacs");
  std::string pairs = Capability("acsc");
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    auto letter = static_cast<unsigned char>(pairs[i]);
    auto glyph = static_cast<unsigned char>(pairs[i + 1]);
    // A glyph byte outside printable ASCII could be read as a control; such a pair is left out.
    if (letter < 128 && glyph >= 0x20 && glyph < 0x7F) drawing.glyphs[letter] = pairs[i + 1];
  }
  return drawing;
}

// What terminfo says of the type; nullopt when it does not know it, or the reason the program
// cannot run on such a terminal.
std::variant<std::monostate, TerminalProfile, std::string> FromTerminfo(const std::string& type,
                                                                        int output_fd) {
  int error = 0;
  TERMINAL* previous = cur_term;
  if (::setupterm(type.c_str(), output_fd, &error) != OK) return std::monostate{};
  std::variant<std::monostate, TerminalProfile, std::string> result;
  char hard_copy_name[] = "hc";
  char colours_name[] = "colors";
  if (::tigetflag(hard_copy_name) > 0 || Capability("cup").empty()) {
    result = "the interactive run needs a terminal that can place its cursor, and TERM=" + type +
             " names one that cannot: run it in a terminal such as xterm, or set TERM to the "
             "type of the terminal in use";
  } else {
    TerminalProfile profile;
    profile.type = type;
    profile.colours = ::tigetnum(colours_name) >= 8;
    profile.keypad_on = Capability("smkx");
    profile.keypad_off = Capability("rmkx");
    profile.line_drawing = LineDrawingOf();
    result = profile;
  }
  TERMINAL* ours = set_curterm(previous);
  if (ours != nullptr && ours != previous) del_curterm(ours);
  return result;
}

}  // namespace

char LineDrawing::For(char vt100_letter) const {
  auto index = static_cast<unsigned char>(vt100_letter);
  return index < glyphs.size() ? glyphs[index] : '\0';
}

TerminalEnvironment TerminalEnvironment::OfProcess() {
  return {Variable("TERM"), Variable("NO_COLOR"), Variable("VELTRA_CHARSET"), LocaleCodeset()};
}

Charset CharsetOfCodeset(const std::string& codeset) {
  std::string folded = Folded(codeset);
  if (folded == "UTF8") return Charset::kUtf8;
  if (folded == "IBM437" || folded == "CP437" || folded == "437") return Charset::kCp437;
  return Charset::kAscii;
}

std::optional<std::string> CharsetVariableProblem(const TerminalEnvironment& environment) {
  if (!environment.charset || environment.charset->empty() || ChosenCharset(*environment.charset)) {
    return std::nullopt;
  }
  return "VELTRA_CHARSET=" + *environment.charset +
         " names no character set veltra knows: set it to utf-8, cp437 or ascii, or unset it to "
         "follow the locale";
}

std::variant<TerminalProfile, std::string> ProfileTerminal(const TerminalEnvironment& environment,
                                                           int output_fd) {
  TerminalProfile profile;  // an ANSI terminal without colours, keypad mode or line drawing
  if (environment.term && !environment.term->empty()) {
    auto known = FromTerminfo(*environment.term, output_fd);
    if (auto* problem = std::get_if<std::string>(&known)) return *problem;
    if (auto* found = std::get_if<TerminalProfile>(&known)) profile = *found;
  }
  if (environment.no_color && !environment.no_color->empty()) profile.colours = false;
  profile.charset = CharsetOfCodeset(environment.codeset);
  if (environment.charset && !environment.charset->empty()) {
    auto chosen = ChosenCharset(*environment.charset);
    if (!chosen) return *CharsetVariableProblem(environment);
    profile.charset = *chosen;
  }
  return profile;
}

}  // namespace veltra::platform
