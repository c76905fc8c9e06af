#include "listing/scan.h"

#include <cstring>

namespace listing {

namespace {

// Reads on to the next header line and returns it, or nothing at the end of
// input. Lines outside selected messages need no look of their own: a header
// ends in ":\n", so the search jumps from colon to colon.
std::optional<std::string_view> skip_to_header(textio::DosReader& reader) {
  for (;;) {
    std::string_view text = reader.window();
    std::size_t line_start = 0;  // Where the line holding `from` begins.
    std::size_t from = 0;
    while (const void* found = std::memchr(text.data() + from, ':', text.size() - from)) {
      std::size_t colon = static_cast<const char*>(found) - text.data();
      if (colon + 1 == text.size()) break;  // What follows has not arrived yet.
      from = colon + 1;
      if (text[colon + 1] != '\n') continue;
      // Only the last piece of a long line can be a header; its '>' must
      // stand in that piece, before the colon.
      std::size_t start = line_start + textio::piece_start(text.substr(line_start), colon + 1 - line_start);
      if (start < colon && std::memchr(text.data() + start, '>', colon - start) != nullptr) {
        reader.consume(start);
        return reader.read_line();
      }
      line_start = from = colon + 2;
    }
    // No header among the whole pieces in hand: keep only the unfinished one.
    reader.consume(line_start + textio::piece_start(text.substr(line_start), text.size() - line_start));
    if (!reader.fill()) return std::nullopt;
  }
}

}  // namespace

bool is_header(std::string_view line) {
  // A line feed only ever ends a line, so "the last ':' after the first '>'
  // is followed by a line feed" means: the line ends in ":\n" and a '>'
  // stands before that colon.
  return line.ends_with(":\n") && line.substr(0, line.size() - 2).find('>') != std::string_view::npos;
}

std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern) {
  if (text.empty()) return std::nullopt;
  std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

Scanner::Scanner(const Selection& selection, FoundLines& found)
    : selection_(selection), found_(found), conversation_(selection.pattern1, selection.pattern2) {}

bool Scanner::header_matches(std::string_view header) {
  if (selection_.between_mode) return conversation_.header_matches(header, found_);
  return find_text(header, selection_.pattern1).has_value();
}

void Scanner::scan_log(textio::DosReader& reader) {
  std::optional<std::string_view> line = skip_to_header(reader);
  while (line) {
    if (!header_matches(*line)) {
      line = skip_to_header(reader);
      continue;
    }
    // A header ends the message and is itself tested at once, so back-to-back
    // selected messages are collected one after the other.
    while ((line = reader.read_line()) && !is_header(*line)) found_.add_line(*line);
  }
}

}  // namespace listing
