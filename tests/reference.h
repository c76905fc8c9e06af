// A plain, byte-at-a-time model of the command, written for clarity rather
// than speed: a reader that takes one character at a time, a scan that looks
// at every line, and a duplicate test that walks the whole list. Tests check
// the fast code against it on random inputs.
#ifndef LGSCAN_TESTS_REFERENCE_H_
#define LGSCAN_TESTS_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reference {

// Reads 7-bit text, every top bit cleared first, or with `eight_bit` 8-bit
// text, every byte kept as it is. With `cr_ends_lines` a CR is read as a
// line feed unless the nearest byte before or after it that is not NUL is a
// line feed.
class CharReader {
 public:
  explicit CharReader(std::string_view bytes, bool eight_bit = false, bool cr_ends_lines = false)
      : bytes_(bytes), eight_bit_(eight_bit), cr_ends_lines_(cr_ends_lines) {}

  // The next character, or nothing once the text has ended.
  std::optional<char> read_char() {
    while (!ended_ && pos_ < bytes_.size()) {
      const std::size_t at = pos_++;
      const unsigned char c = byte(at);
      if (c == 0x0D && cr_ends_lines_ && !line_feed_beside(at)) return '\n';
      if (c == 0x00 || c == 0x0D) continue;
      if (c == 0x1A) break;
      return static_cast<char>(c);
    }
    ended_ = true;
    return std::nullopt;
  }

  // The next line of at most size - 1 characters, or nothing at the end.
  std::optional<std::string> read_line(std::size_t size = 256) {
    std::string line;
    while (line.size() < size - 1) {
      std::optional<char> c = read_char();
      if (!c) break;
      line += *c;
      if (*c == '\n') break;
    }
    if (line.empty()) return std::nullopt;
    return line;
  }

 private:
  unsigned char byte(std::size_t at) const {
    const unsigned char c = static_cast<unsigned char>(bytes_[at]);
    return eight_bit_ ? c : c & 0x7F;
  }

  // Whether the nearest byte that is not NUL on either side of bytes_[at],
  // as the bytes were read, is a line feed.
  bool line_feed_beside(std::size_t at) const {
    std::size_t before = at;
    while (before > 0 && byte(before - 1) == 0x00) --before;
    std::size_t after = at + 1;
    while (after < bytes_.size() && byte(after) == 0x00) ++after;
    return (before > 0 && byte(before - 1) == '\n') || (after < bytes_.size() && byte(after) == '\n');
  }

  std::string_view bytes_;
  bool eight_bit_;
  bool cr_ends_lines_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// What stands after the first Ctrl-Z of the bytes, which ends the text: the
// count of bytes after it, and whether one of them is other than Ctrl-Z,
// CR, line feed and NUL; {0, false} without a Ctrl-Z.
inline std::pair<std::uint64_t, bool> after_ctrl_z(std::string_view bytes, bool eight_bit) {
  auto as_read = [&](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return eight_bit ? u : static_cast<unsigned char>(u & 0x7F);
  };
  std::size_t at = 0;
  while (at < bytes.size() && as_read(bytes[at]) != 0x1A) ++at;
  if (at == bytes.size()) return {0, false};
  bool text = false;
  for (std::size_t i = at + 1; i < bytes.size(); ++i) {
    const unsigned char c = as_read(bytes[i]);
    text = text || (c != 0x1A && c != 0x0D && c != '\n' && c != 0x00);
  }
  return {bytes.size() - at - 1, text};
}

inline bool header(const std::string& line) {
  std::size_t arrow = line.find('>');
  if (arrow == std::string::npos) return false;
  std::size_t colon = std::string::npos;
  for (std::size_t i = arrow; i < line.size(); ++i)
    if (line[i] == ':') colon = i;
  return colon != std::string::npos && colon + 1 < line.size() && line[colon + 1] == '\n';
}

// With --one-line: the end of a header's address, the first ':' after the
// first '>', or npos for a line that is no header.
inline std::size_t address_end(const std::string& line) {
  std::size_t arrow = line.find('>');
  if (arrow == std::string::npos) return std::string::npos;
  for (std::size_t i = arrow + 1; i < line.size(); ++i)
    if (line[i] == ':') return i;
  return std::string::npos;
}

// What a listing looks for: the patterns, with --exact the sides of a
// match on which no callsign character may stand, the shape of the log's
// headers, whether messages are written whole, and whether the log's bytes
// are kept as they are.
struct Listing {
  std::string pattern1;
  std::string pattern2;
  bool between_mode = false;
  bool exact_sender = false;
  bool exact_receiver = false;
  bool one_line = false;
  bool whole_messages = false;
  bool eight_bit = false;
};

inline bool callsign_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
}

// Whether `pattern` occurs in the header, standing whole where asked.
inline bool holds(const std::string& header, const std::string& pattern, const Listing& listing) {
  for (std::size_t at = 0; at + pattern.size() <= header.size(); ++at) {
    if (header.compare(at, pattern.size(), pattern) != 0) continue;
    const std::size_t end = at + pattern.size();
    if (listing.exact_sender && at > 0 && callsign_character(header[at - 1])) continue;
    if (listing.exact_receiver && end < header.size() && callsign_character(header[end])) continue;
    return true;
  }
  return false;
}

// The report (before line feeds become CR LF) of a listing.
inline std::string report(std::string_view input, const Listing& listing) {
  std::vector<std::string> found;
  std::string messages;
  char last_direction = '-';
  auto matches = [&](const std::string& h) {
    if (!listing.between_mode) return holds(h, listing.pattern1, listing);
    char direction;
    if (holds(h, listing.pattern1, listing))
      direction = '>';
    else if (holds(h, listing.pattern2, listing))
      direction = '<';
    else
      return false;
    if (direction != last_direction && !listing.whole_messages) {
      last_direction = direction;
      found.push_back((direction == '>' ? listing.pattern1 : listing.pattern2) + ":\n");
    }
    return true;
  };
  auto add = [&](const std::string& line) {
    if (listing.whole_messages) {
      messages += line;
      return;
    }
    bool seen = false;
    for (const std::string& entry : found) seen = seen || entry == line;
    if (!seen) found.push_back(line);
  };
  CharReader reader(input, listing.eight_bit);
  bool selected = false;
  while (std::optional<std::string> line = reader.read_line()) {
    const std::size_t address = listing.one_line ? address_end(*line) : std::string::npos;
    if (listing.one_line ? address != std::string::npos : header(*line)) {
      selected = matches(listing.one_line ? line->substr(0, address) : *line);
      if (selected && listing.whole_messages) {
        messages += *line;
      } else if (selected && listing.one_line) {
        const std::string text = line->substr(address + 1);
        if (!text.empty() && text != "\n") add(text);
      }
    } else if (selected) {
      add(*line);
    }
  }
  std::string text = messages;
  for (const std::string& entry : found) text += entry;
  return text;
}

// Whether a listing selects some header of the log.
inline bool selects_any(std::string_view input, const Listing& listing) {
  Listing whole = listing;
  whole.whole_messages = true;
  // Written whole, every selected message leaves at least its header.
  return !report(input, whole).empty();
}

// Whether a run without --one-line that selects nothing points to
// --one-line: of the lines of the log's first 65,536 bytes, none is a
// header on its own line, and some is a one-line header with text after
// its address.
inline bool hints_at_one_line(std::string_view input, const Listing& listing) {
  if (listing.one_line || selects_any(input, listing)) return false;
  CharReader reader(input.substr(0, 65536), listing.eight_bit);
  bool shared = false;
  while (std::optional<std::string> line = reader.read_line()) {
    if (header(*line)) return false;
    const std::size_t address = address_end(*line);
    if (address != std::string::npos && line->size() > address + 1 && line->substr(address + 1) != "\n")
      shared = true;
  }
  return shared;
}

// Every line feed as CR LF.
inline std::string dos(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace reference

#endif  // LGSCAN_TESTS_REFERENCE_H_
