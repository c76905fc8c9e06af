#include "listing/scan.h"

#include <algorithm>
#include <cassert>
#include <span>

namespace listing {

namespace {

// A line feed only ever ends a line, so a pattern that holds one before its
// last character can never be in a line, let alone a header.
bool can_be_in_a_line(std::string_view pattern) {
  return pattern.find('\n') >= pattern.size() - 1;
}

std::optional<PatternSearch> search_for(const Selection& selection) {
  std::string_view patterns[2];
  std::size_t count = 0;
  for (const std::string* pattern : {&selection.pattern1, &selection.pattern2}) {
    if (pattern == &selection.pattern2 && !selection.between_mode) break;
    if (can_be_in_a_line(*pattern)) patterns[count++] = *pattern;
  }
  if (count == 0) return std::nullopt;
  return PatternSearch(std::span<const std::string_view>(patterns, count));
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
  const std::size_t longest = search_->longest();
  std::size_t from = 0;  // Where the search goes on in the window.
  for (;;) {
    std::string_view text = reader.window();
    Match found = search_->find(text, from);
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
    // A match that runs past the piece's end leaves it no header: for a
    // header it would hold the header's line feed before its own end, and no
    // such pattern is searched for. A match within the piece holds a '>'
    // before its last two characters, so the piece is a header when it ends
    // like one.
    if (found.at - start + found.length <= piece.size() && ends_like_header(piece)) return piece;
    from = 0;  // No match in a piece that is no header can count.
  }
}

void Scanner::scan_log(textio::DosReader& reader) {
  if (!search_) {
    // Nothing can be selected, but the log is still read to its end, so
    // that a failed read is reported and a writer into a pipe is not cut off.
    do reader.consume(reader.window().size());
    while (reader.fill());
    return;
  }
  while (std::optional<std::string_view> header = skip_to_selected_header(reader)) {
    // The search has found pattern1 in the header, which is the whole test
    // of the one-pattern listings; a conversation has its direction to set.
    if (selection_.between_mode) conversation_.note_selected_header(*header, found_);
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
