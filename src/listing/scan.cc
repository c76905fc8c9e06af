#include "listing/scan.h"

#include <algorithm>
#include <cstring>

#include "listing/pattern_search.h"

namespace listing {

std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern) {
  if (text.empty()) return std::nullopt;
  std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

Scanner::Scanner(const Selection& selection, FoundLines& found)
    : selection_(selection), found_(found), conversation_(selection.pattern1, selection.pattern2) {
  patterns_[0] = selection_.pattern1;
  patterns_[1] = selection_.pattern2;
}

std::optional<std::string_view> Scanner::skip_to_selected_header(textio::DosReader& reader) {
  std::size_t longest = 0;
  for (std::string_view pattern : patterns()) longest = std::max(longest, pattern.size());
  bool at_end = false;
  for (;;) {
    std::string_view text = reader.window();
    std::size_t boundary = 0;  // A piece boundary before everything still to be searched.
    Match found = search_patterns(text, patterns(), 0);
    while (found.at != std::string_view::npos) {
      std::size_t start = boundary + textio::piece_start(text.substr(boundary), found.at - boundary);
      boundary = start;
      std::size_t limit = std::min(text.size(), start + textio::kMaxPiece);
      const void* lf = std::memchr(text.data() + found.at, '\n', limit - found.at);
      std::size_t end = limit;
      if (lf != nullptr)
        end = static_cast<const char*>(lf) - text.data() + 1;
      else if (limit < start + textio::kMaxPiece && !at_end)
        break;  // The rest of the piece has not arrived yet.
      const std::string_view piece = text.substr(start, end - start);
      const bool header = is_header(piece);
      if (header && found.at + found.length <= end) {
        reader.consume(end);
        return piece;
      }
      // No match in a piece that is no header can count, so the search goes
      // on after it; in a header only a match that runs past its end was
      // refused, and the next may fit.
      found = search_patterns(text, patterns(), header ? found.at + 1 : end);
    }
    if (found.at == std::string_view::npos) {
      if (at_end) return std::nullopt;
      // Keep only what could begin an occurrence that has not wholly arrived.
      std::size_t keep = std::max(boundary, text.size() - std::min(text.size(), longest - 1));
      boundary += textio::piece_start(text.substr(boundary), keep - boundary);
    }
    reader.consume(boundary);
    if (!reader.fill()) {
      if (found.at == std::string_view::npos) return std::nullopt;
      at_end = true;
    }
  }
}

bool Scanner::header_matches(std::string_view header) {
  if (selection_.between_mode) return conversation_.header_matches(header, found_);
  return find_text(header, selection_.pattern1).has_value();
}

void Scanner::scan_log(textio::DosReader& reader) {
  // The search stops only at headers that hold a pattern; header_matches
  // still has the last word, and in conversation mode lists the direction.
  while (std::optional<std::string_view> header = skip_to_selected_header(reader)) {
    if (!header_matches(*header)) continue;
    std::optional<std::string_view> line;
    while ((line = reader.read_line()) && !is_header(*line)) found_.add_line(*line);
    // The header that ends the message is tested at once, so back-to-back
    // selected messages are collected one after the other: it goes back for
    // the search, which stops at it when it holds a pattern.
    if (line) reader.put_back(*line);
  }
}

}  // namespace listing
