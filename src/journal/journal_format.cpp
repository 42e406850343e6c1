#include "journal/journal_format.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>

namespace veltra::journal {

namespace {

constexpr std::string_view kFirstLine = "VELTRA JOURNAL 1";
constexpr std::string_view kChecksumKey = "checksum ";
constexpr char kEntryMagic[4] = {'V', 'J', 'E', 1};

// FNV-1a, 32 bits: enough to tell a sound entry from a torn or stale one.
std::uint32_t Checksum(std::string_view bytes, std::uint32_t seed = 2166136261u) {
  std::uint32_t hash = seed;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

std::uint64_t GetLittle(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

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
  if (colon == std::string_view::npos || colon == 0) return items;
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

}  // namespace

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
  std::string text = std::string(kFirstLine) + "\n";
  auto line = [&text](std::string_view key, const std::string& value) {
    text += key;
    text += ' ';
    text += value;
    text += '\n';
  };
  line("kind", EscapeValue(header.kind));
  line("user-file", EscapeValue(header.user_file));
  line("size", std::to_string(header.size));
  line("record-length", std::to_string(header.record_length));
  line("device", std::to_string(header.device));
  line("inode", std::to_string(header.inode));
  line("time", EscapeValue(header.time));
  line("levels", JoinList(header.levels));
  line("protocols", JoinList(header.protocols));
  line("replacement", EscapeValue(header.replacement));
  if (!header.undoes.empty()) line("undoes", EscapeValue(header.undoes));
  std::uint32_t seed = Checksum(text);
  text += std::string(kChecksumKey) + HexWord(seed) + "\n";
  return {text, seed};
}

EncodedEntry EncodeEntry(const ByteChange& change, std::uint32_t sequence, std::uint32_t seed) {
  // Built in place: the pass encodes an entry for every record it changes.
  EncodedEntry entry{};
  auto put = [&entry](std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      entry[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
  };
  std::copy(std::begin(kEntryMagic), std::end(kEntryMagic), entry.begin());
  put(4, static_cast<std::uint64_t>(change.record_number), 8);
  put(12, static_cast<std::uint64_t>(change.offset), 8);
  entry[20] = static_cast<char>(change.old_byte);
  entry[21] = static_cast<char>(change.new_byte);
  put(24, sequence, 4);
  put(28, Checksum(std::string_view(entry.data(), 28), seed), 4);
  return entry;
}

std::optional<ReadJournal> ParseJournal(std::string_view bytes, std::string& problem) {
  if (!bytes.starts_with(std::string(kFirstLine) + "\n")) {
    problem = bytes.starts_with("VELTRA JOURNAL ") ? "a journal of a later version"
                                                   : "not a VELTRA journal";
    return std::nullopt;
  }
  std::size_t checksum_at = bytes.find(std::string("\n") + std::string(kChecksumKey));
  std::size_t header_end =
      checksum_at == std::string_view::npos ? checksum_at : bytes.find('\n', checksum_at + 1);
  if (header_end == std::string_view::npos) {
    problem = "the journal's header is cut short";
    return std::nullopt;
  }
  std::string_view body = bytes.substr(0, checksum_at + 1);
  std::uint32_t seed = Checksum(body);
  std::string_view stored = bytes.substr(checksum_at + 1 + kChecksumKey.size(),
                                         header_end - checksum_at - 1 - kChecksumKey.size());
  if (stored != HexWord(seed)) {
    problem = "the journal's header is damaged (its checksum does not match)";
    return std::nullopt;
  }

  std::map<std::string, std::string, std::less<>> values;
  std::string_view lines = body.substr(kFirstLine.size() + 1);
  while (!lines.empty()) {
    std::size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    std::size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      values[std::string(line.substr(0, space))] = std::string(line.substr(space + 1));
    }
    lines.remove_prefix(end + 1);
  }
  ReadJournal journal;
  JournalHeader& header = journal.header;
  header.kind = UnescapeValue(values["kind"]);
  header.user_file = UnescapeValue(values["user-file"]);
  header.time = UnescapeValue(values["time"]);
  header.levels = SplitList(values["levels"]);
  header.protocols = SplitList(values["protocols"]);
  // An empty list is "0:", which reads as one empty item.
  if (values["levels"].starts_with("0:")) header.levels.clear();
  if (values["protocols"].starts_with("0:")) header.protocols.clear();
  header.replacement = UnescapeValue(values["replacement"]);
  header.undoes = UnescapeValue(values["undoes"]);
  if (!ParseNumber(values["size"], header.size) ||
      !ParseNumber(values["record-length"], header.record_length) ||
      !ParseNumber(values["device"], header.device) ||
      !ParseNumber(values["inode"], header.inode) || header.user_file.empty()) {
    problem = "the journal's header lacks the user file's identity";
    return std::nullopt;
  }

  std::string_view entries = bytes.substr(header_end + 1);
  std::uint32_t sequence = 1;
  while (entries.size() >= kEntryBytes) {
    std::string_view entry = entries.substr(0, kEntryBytes);
    if (std::memcmp(entry.data(), kEntryMagic, sizeof kEntryMagic) != 0 ||
        GetLittle(entry, 24, 4) != sequence ||
        GetLittle(entry, 28, 4) != Checksum(entry.substr(0, 28), seed)) {
      break;
    }
    journal.changes.push_back({static_cast<std::int64_t>(GetLittle(entry, 4, 8)),
                               static_cast<std::int64_t>(GetLittle(entry, 12, 8)),
                               static_cast<std::uint8_t>(entry[20]),
                               static_cast<std::uint8_t>(entry[21])});
    ++sequence;
    entries.remove_prefix(kEntryBytes);
  }
  // Reserved space that was never written reads as zeros and is no damage.
  std::size_t last_written = entries.find_last_not_of('\0');
  if (last_written != std::string_view::npos) journal.torn_bytes = last_written + 1;
  return journal;
}

}  // namespace veltra::journal
