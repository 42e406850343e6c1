// The terminal's character set on POSIX, as the screens take it: VELTRA_CHARSET, else the
// locale's codeset. A codeset other than UTF-8 and code page 437 (Latin-1, say) is converted
// with iconv, character by character.
#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/posix/terminal_charset_posix.hpp"
#include "platform/posix/terminal_profile.hpp"
#include "platform/terminal_charset.hpp"

namespace veltra::platform {

namespace {

// One conversion of iconv's, closed when the last copy of the charset goes.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from)
      : handle_(::iconv_open(to.c_str(), from.c_str())) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion() {
    if (usable()) ::iconv_close(handle_);
  }
  bool usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted, or nullopt at the first byte that has no conversion.
  std::optional<std::string> Convert(std::string_view input) {
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string in(input);
    std::string out(input.size() * 4 + 16, '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    if (::iconv(handle_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        ::iconv(handle_, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  iconv_t handle_;
};

std::string Utf32Of(char32_t character) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((character >> (8 * i)) & 0xFF);
  return bytes;
}

// A codeset that is neither UTF-8 nor the code page: typed words through UTF-32 to the glyphs,
// glyphs back the same way; without a conversion (an unknown codeset), ASCII alone.
TerminalCharset ThroughIconv(const std::string& codeset) {
  auto from = std::make_shared<Conversion>("UTF-32LE", codeset.empty() ? "ASCII" : codeset);
  auto to = std::make_shared<Conversion>(codeset.empty() ? "ASCII" : codeset, "UTF-32LE");
  TerminalCharset charset;
  charset.read = [from](std::string_view typed) -> std::optional<std::string> {
    std::optional<std::string> wide =
        from->usable() ? from->Convert(typed) : std::optional<std::string>();
    if (!wide) return std::nullopt;
    std::string codes;
    for (std::size_t i = 0; i + 4 <= wide->size(); i += 4) {
      char32_t c = 0;
      for (int b = 3; b >= 0; --b) c = (c << 8) | static_cast<unsigned char>((*wide)[i + b]);
      std::optional<std::uint8_t> code = GlyphCode(c);
      if (!code) return std::nullopt;
      codes += static_cast<char>(*code);
    }
    return codes;
  };
  charset.show = [to](char32_t glyph) -> std::optional<std::string> {
    return to->usable() ? to->Convert(Utf32Of(glyph)) : std::nullopt;
  };
  return charset;
}

// The code page's own bytes; 80h-9Fh are C1 controls to a VT-style terminal and are not sent.
TerminalCharset CodePageItself() {
  TerminalCharset charset;
  charset.read = [](std::string_view typed) { return std::optional<std::string>(typed); };
  charset.show = [](char32_t glyph) -> std::optional<std::string> {
    std::optional<std::uint8_t> code = GlyphCode(glyph);
    if (!code || (*code >= 0x80 && *code <= 0x9F)) return std::nullopt;
    return std::string(1, static_cast<char>(*code));
  };
  return charset;
}

}  // namespace

std::optional<std::string> ProcessCharsetProblem() {
  return CharsetVariableProblem(TerminalEnvironment::OfProcess());
}

TerminalCharset ProcessCharset() {
  TerminalEnvironment environment = TerminalEnvironment::OfProcess();
  // VELTRA_CHARSET names one of the screens' three sets (utf-8, cp437, ascii) and no other.
  if (environment.charset && !environment.charset->empty()) {
    Charset chosen = CharsetOfCodeset(*environment.charset);
    return CharsetForCodeset(chosen == Charset::kAscii ? "ASCII" : *environment.charset);
  }
  return CharsetForCodeset(environment.codeset);
}

TerminalCharset CharsetForCodeset(const std::string& codeset) {
  switch (CharsetOfCodeset(codeset)) {
    case Charset::kUtf8:
      return Utf8Charset(true);
    case Charset::kCp437:
      return CodePageItself();
    case Charset::kAscii:
      break;
  }
  return ThroughIconv(codeset);
}

std::vector<std::string> CommandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace veltra::platform
