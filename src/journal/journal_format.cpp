#include "journal/journal_format.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "runtime/fnv_hash.hpp"

namespace veltra::journal {

namespace {

constexpr std::string_view kFirstLineStart = "VELTRA JOURNAL ";
constexpr std::string_view kChecksumKey = "checksum ";

std::string HexWord(std::uint32_t value) {
  char text[9];
  constexpr char kHex[] = "0123456789abcdef";
  for (int i = 7; i >= 0; --i) {
    text[i] = kHex[value & 0xF];
    value >>= 4;
  }
  text[8] = '\0';
  return text;
}

void Put(EncodedItem& item, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    item[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// The last four bytes: the checksum of the 28 before them.
void Seal(EncodedItem& item, std::uint32_t seed) {
  Put(item, 28, Checksum(std::string_view(item.data(), 28), seed), 4);
}

// A list as its count, a colon and the items separated by commas, so that an empty item
// keeps its place: "3:New%20User,,Sysop".
std::string JoinList(const std::vector<std::string>& items) {
  std::string joined = std::to_string(items.size()) + ":";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += ',';
    joined += EscapeValue(items[i]);
  }
  return joined;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t colon = text.find(':');
  // An empty list is "0:", which would read as one empty item.
  if (colon == std::string_view::npos || colon == 0 || text.starts_with("0:")) return items;
  text.remove_prefix(colon + 1);
  for (;;) {
    std::size_t comma = text.find(',');
    items.push_back(UnescapeValue(text.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

using HeaderValues = std::map<std::string, std::string, std::less<>>;

// The "key value" lines between the first line and the checksum line.
HeaderValues SplitLines(std::string_view lines) {
  HeaderValues values;
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      values[std::string(line.substr(0, space))] = std::string(line.substr(space + 1));
    }
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 1);
  }
  return values;
}

// The header's fields from its lines; false when what identifies the user file is missing.
bool FillHeader(HeaderValues& values, JournalHeader& header) {
  header.kind = UnescapeValue(values["kind"]);
  header.user_file = UnescapeValue(values["user-file"]);
  header.board = UnescapeValue(values["board"]);
  header.time = UnescapeValue(values["time"]);
  header.levels = SplitList(values["levels"]);
  header.protocols = SplitList(values["protocols"]);
  header.replacement = UnescapeValue(values["replacement"]);
  header.undoes = UnescapeValue(values["undoes"]);
  bool numbers = ParseNumber(values["size"], header.size) &&
                 ParseNumber(values["record-length"], header.record_length) &&
                 ParseNumber(values["device"], header.device) &&
                 ParseNumber(values["inode"], header.inode);
  if (header.version >= 2) {
    numbers = numbers && ParseNumber(values["sequence"], header.sequence) && header.sequence > 0;
    if (!header.undoes.empty()) {
      numbers = numbers && ParseNumber(values["undoes-sequence"], header.undoes_sequence);
    }
  }
  return numbers && !header.user_file.empty() && (header.kind == "run" || header.kind == "undo");
}

}  // namespace

std::uint32_t Checksum(std::string_view bytes, std::uint32_t seed) {
  return FnvHash(bytes, seed);
}

std::string EscapeValue(std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : value) {
    auto code = static_cast<unsigned char>(c);
    if (code > 0x20 && code < 0x7F && c != '%' && c != ',') {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[code >> 4];
      escaped += kHex[code & 0xF];
    }
  }
  return escaped;
}

std::string UnescapeValue(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned code = 0;
    if (value[i] == '%' && i + 2 < value.size() &&
        std::from_chars(value.data() + i + 1, value.data() + i + 3, code, 16).ptr ==
            value.data() + i + 3) {
      plain += static_cast<char>(code);
      i += 2;
    } else {
      plain += value[i];
    }
  }
  return plain;
}

EncodedHeader EncodeHeader(const JournalHeader& header) {
  std::string text = std::string(kFirstLineStart) + std::to_string(header.version) + "\n";
  auto line = [&text](std::string_view key, const std::string& value) {
    text += key;
    text += ' ';
    text += value;
    text += '\n';
  };
  bool current = header.version >= 2;
  line("kind", EscapeValue(header.kind));
  if (current) line("sequence", std::to_string(header.sequence));
  line("user-file", EscapeValue(header.user_file));
  if (current) line("board", EscapeValue(header.board));
  line("size", std::to_string(header.size));
  line("record-length", std::to_string(header.record_length));
  line("device", std::to_string(header.device));
  line("inode", std::to_string(header.inode));
  line("time", EscapeValue(header.time));
  line("levels", JoinList(header.levels));
  line("protocols", JoinList(header.protocols));
  line("replacement", EscapeValue(header.replacement));
  if (!header.undoes.empty()) {
    line("undoes", EscapeValue(header.undoes));
    if (current) line("undoes-sequence", std::to_string(header.undoes_sequence));
  }
  std::uint32_t seed = Checksum(text);
  text += std::string(kChecksumKey) + HexWord(seed) + "\n";
  return {text, seed};
}

void EncodeEntry(EncodedItem& item, const ByteChange& change, std::uint32_t sequence,
                 std::uint32_t seed, int version) {
  item.fill(0);
  if (version < 2) {
    item[0] = 'V';
    item[1] = 'J';
    item[2] = 'E';
    item[3] = 1;
    Put(item, 4, static_cast<std::uint64_t>(change.record_number), 8);
    Put(item, 12, static_cast<std::uint64_t>(change.offset), 8);
    item[20] = static_cast<char>(change.old_byte);
    item[21] = static_cast<char>(change.new_byte);
    Put(item, 24, sequence, 4);
  } else {
    item[0] = 'E';
    item[1] = 2;
    item[2] = static_cast<char>(change.old_byte);
    item[3] = static_cast<char>(change.new_byte);
    Put(item, 4, sequence, 4);
    Put(item, 8, static_cast<std::uint64_t>(change.record_number), 8);
    Put(item, 16, static_cast<std::uint64_t>(change.offset), 8);
    Put(item, 24, change.user.value_or(0), 4);
  }
  Seal(item, seed);
}

std::uint32_t ItemChecksum(const EncodedItem& item) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(item[28 + static_cast<std::size_t>(i)]);
  }
  return value;
}

std::uint32_t FoldIntoBlock(std::uint32_t block_hash, std::uint32_t entry_checksum) {
  const char bytes[4] = {static_cast<char>(entry_checksum & 0xFF),
                         static_cast<char>((entry_checksum >> 8) & 0xFF),
                         static_cast<char>((entry_checksum >> 16) & 0xFF),
                         static_cast<char>((entry_checksum >> 24) & 0xFF)};
  return FnvHash(std::string_view(bytes, 4), block_hash);
}

EncodedItem EncodeSeal(std::uint32_t block, std::uint32_t first_sequence, std::uint32_t entries,
                       std::uint32_t block_hash) {
  EncodedItem item{};
  item[0] = 'S';
  item[1] = 2;
  Put(item, 4, block, 4);
  Put(item, 8, first_sequence, 4);
  Put(item, 12, entries, 4);
  Seal(item, block_hash);
  return item;
}

EncodedItem EncodeEnd(std::uint64_t entries, std::uint32_t seed) {
  EncodedItem item{};
  item[0] = 'D';
  item[1] = 2;
  Put(item, 8, entries, 8);
  Seal(item, seed);
  return item;
}

std::optional<DecodedHeader> DecodeHeader(std::string_view bytes, std::string& problem) {
  std::size_t first_end = bytes.find('\n');
  if (!bytes.starts_with(kFirstLineStart) || first_end == std::string_view::npos) {
    problem = "not a VELTRA journal";
    return std::nullopt;
  }
  DecodedHeader decoded;
  std::string_view number =
      bytes.substr(kFirstLineStart.size(), first_end - kFirstLineStart.size());
  if (!ParseNumber(number, decoded.header.version) || decoded.header.version < 1) {
    problem = "not a VELTRA journal";
    return std::nullopt;
  }
  if (decoded.header.version > kCurrentVersion) {
    problem = "a journal of a later version";
    return std::nullopt;
  }
  std::size_t checksum_at = bytes.find(std::string("\n") + std::string(kChecksumKey));
  std::size_t header_end =
      checksum_at == std::string_view::npos ? checksum_at : bytes.find('\n', checksum_at + 1);
  if (header_end == std::string_view::npos) {
    problem = "a journal whose header is cut short";
    return std::nullopt;
  }
  std::string_view body = bytes.substr(0, checksum_at + 1);
  decoded.seed = Checksum(body);
  std::string_view stored = bytes.substr(checksum_at + 1 + kChecksumKey.size(),
                                         header_end - checksum_at - 1 - kChecksumKey.size());
  if (stored != HexWord(decoded.seed)) {
    problem = "a journal whose header is damaged (its checksum does not match)";
    return std::nullopt;
  }
  HeaderValues values = SplitLines(body.substr(first_end + 1));
  if (!FillHeader(values, decoded.header)) {
    problem = "a journal whose header lacks the user file's identity";
    return std::nullopt;
  }
  decoded.items_start = header_end + 1;
  return decoded;
}

}  // namespace veltra::journal
