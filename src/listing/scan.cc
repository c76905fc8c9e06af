#include "listing/scan.h"

#include <algorithm>
#include <cassert>
#include <span>

namespace listing {

std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern) {
  if (text.empty()) return std::nullopt;
  std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

namespace {

PatternSearch search_for(const Selection& selection) {
  const std::string_view patterns[] = {selection.pattern1, selection.pattern2};
  return PatternSearch(std::span<const std::string_view>(patterns, selection.between_mode ? 2 : 1));
}

}  // namespace

Scanner::Scanner(const Selection& selection, FoundLines& found)
    : selection_(selection),
      found_(found),
      conversation_(selection.pattern1, selection.pattern2),
      search_(search_for(selection)) {
  // Every pattern holds a '>': the stop at a selected header relies on it.
  assert(selection.pattern1.find('>') != std::string::npos);
  assert(!selection.between_mode || selection.pattern2.find('>') != std::string::npos);
}

std::optional<std::string_view> Scanner::skip_to_selected_header(textio::DosReader& reader) {
  const std::size_t longest = search_.longest();
  std::size_t from = 0;  // Where the search goes on in the window.
  for (;;) {
    std::string_view text = reader.window();
    Match found = search_.find(text, from);
    if (found.at == std::string_view::npos) {
      // Keep only what could begin an occurrence that has not wholly arrived.
      std::size_t next = std::max(from, text.size() - std::min(text.size(), longest - 1));
      std::size_t start = textio::piece_start(text, next);
      reader.consume(start);
      from = next - start;
      if (!reader.fill()) return std::nullopt;
      continue;
    }
    std::size_t start = textio::piece_start(text, found.at);
    reader.consume(start);
    std::string_view piece = *reader.read_line();
    std::size_t at = found.at - start;
    if (at + found.length <= piece.size()) {
      // The match holds a '>' before the piece's last two characters, so the
      // piece is a header when it ends like one.
      if (ends_like_header(piece)) return piece;
    } else if (is_header(piece)) {
      // Only a match that runs past the header's end was refused; the next may fit.
      reader.put_back(piece);
      from = at + 1;
      continue;
    }
    from = 0;  // No match in a piece that is no header can count.
  }
}

void Scanner::scan_log(textio::DosReader& reader) {
  while (std::optional<std::string_view> header = skip_to_selected_header(reader)) {
    // The search has found pattern1 in the header, which is the whole test
    // of the one-pattern listings; a conversation has its direction to set.
    if (selection_.between_mode) conversation_.header_matches(*header, found_);
    // The header that ends the message stays unread and is tested at once,
    // so back-to-back selected messages are collected one after the other:
    // the search stops at it when it holds a pattern.
    reader.read_while([this](std::string_view line) {
      if (is_header(line)) return false;
      found_.add_line(line);
      return true;
    });
  }
}

}  // namespace listing
