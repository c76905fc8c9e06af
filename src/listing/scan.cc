#include "listing/scan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <span>

namespace listing {

namespace {

// The search sees a line whole within 64 bytes of a match on either side,
// and takes it for one piece.
static_assert(2 * 64 + kernels::PatternSet::kLongest < textio::kMaxPiece);

// A line feed only ever ends a line, so a pattern that holds one before its
// last character can never be in a line, let alone a header.
bool can_be_in_a_line(std::string_view pattern) { return pattern.find('\n') >= pattern.size() - 1; }

std::optional<kernels::PatternSet> search_for(const Selection& selection) {
  std::string_view patterns[2];
  std::size_t count = 0;
  for (const std::string* pattern : {&selection.pattern1, &selection.pattern2}) {
    if (pattern == &selection.pattern2 && !selection.between_mode) break;
    if (can_be_in_a_line(*pattern)) patterns[count++] = *pattern;
  }
  if (count == 0) return std::nullopt;
  return kernels::PatternSet(std::span<const std::string_view>(patterns, count));
}

}  // namespace

Scanner::Scanner(const Selection& selection, distinct::FoundLines& found)
    : selection_(selection),
      found_(found),
      conversation_(selection.pattern1, selection.pattern2),
      search_(search_for(selection)),
      pattern1_searched_(can_be_in_a_line(selection.pattern1)) {
  // Every pattern holds a '>': the stop at a selected header relies on it.
  assert(selection.pattern1.find('>') != std::string::npos);
  assert(!selection.between_mode || selection.pattern2.find('>') != std::string::npos);
}

bool Scanner::match_counts(std::string_view piece, std::size_t at, std::size_t length) const {
  return !(selection_.exact_sender && at > 0 && is_callsign_character(piece[at - 1])) &&
         !(selection_.exact_receiver && at + length < piece.size() &&
           is_callsign_character(piece[at + length]));
}

bool Scanner::holds_match(std::string_view piece, std::string_view pattern) const {
  for (std::size_t at = piece.find(pattern); at != std::string_view::npos; at = piece.find(pattern, at + 1))
    if (match_counts(piece, at, pattern.size())) return true;
  return false;
}

std::size_t Scanner::find_selected_header(kernels::PaddedText window, std::size_t from) {
  // Where the search goes on, and where a piece begins at or before it.
  std::size_t search_from = from;
  std::size_t piece_from = from;
  const auto find_header = kernels::active().find_header;
  for (;;) {
    const kernels::HeaderStop stop = find_header(*search_, window, piece_from, search_from);
    if (stop.at == std::string_view::npos) return std::string_view::npos;
    const std::size_t length = search_->sizes[stop.pattern];
    std::size_t start = stop.start, end = stop.end;
    if (end == std::string_view::npos) {
      // A long line, which the search could not see whole: the piece rule
      // says where the piece that holds the match is. A match within the
      // piece holds a '>' before its last two characters, so the piece is a
      // header when it ends like one. A match cannot run past the end of a
      // piece that does: it would hold the line feed before its own end, and
      // no such pattern is searched for.
      start = textio::piece_start(window, piece_from, stop.at);
      end = start + textio::piece_at(window, start).size();
      if (!ends_like_header(window.view().substr(start, end - start))) {
        // No match in a piece that is no header can count.
        search_from = piece_from = end;
        continue;
      }
    }
    const std::string_view piece = window.view().substr(start, end - start);
    if (!match_counts(piece, stop.at - start, length)) {
      // With --exact, a later match in the same header may still stand whole.
      search_from = stop.at + 1;
      piece_from = start;
      continue;
    }
    if (selection_.between_mode) {
      // pattern1, when it can be in a header at all, is the first pattern
      // searched for; a match of pattern2 may still have it later on.
      const bool holds_pattern1 =
          pattern1_searched_ && (stop.pattern == 0 || holds_match(piece, selection_.pattern1));
      conversation_.mark_direction(holds_pattern1, found_);
    }
    return end;
  }
}

std::size_t Scanner::list_body(kernels::PaddedText window, std::size_t from) {
  const std::size_t size = window.size();
  const auto line_feed_bits = kernels::active().line_feed_bits;
  // A bit for each line feed among the 64 bytes from `block` on that are in
  // the window: the line feeds of a whole block are found at once, and each
  // piece's end is the next bit, so a piece does not wait for the search of
  // the piece before it. The pieces follow the reader's rule.
  auto line_feeds_at = [&](std::size_t block) { return line_feed_bits(window.substr(block)); };
  std::size_t start = from;
  std::size_t block = from;
  std::uint64_t mask = start < size ? line_feeds_at(block) : 0;
  while (start < size) {
    // The next line feed, looked for no further than the piece can reach.
    const std::size_t reach = std::min(size, start + textio::kMaxPiece);
    while (mask == 0 && block + 64 < reach) {
      block += 64;
      mask = line_feeds_at(block);
    }
    std::size_t end = reach;
    if (mask != 0) {
      const std::size_t lf = block + static_cast<std::size_t>(std::countr_zero(mask));
      if (lf < reach) {
        end = lf + 1;
        mask &= mask - 1;
      }
    }
    const kernels::PaddedText piece = window.substr(start, end - start);
    if (is_header(piece)) return start;
    found_.add_line(piece);
    start = end;
  }
  return size;
}

void Scanner::scan_log(textio::DosReader& reader) {
  if (!search_) {
    // Nothing can be selected, but the log is still read to its end, so
    // that a failed read is reported and a writer into a pipe is not cut off.
    while (!reader.next_window().empty()) {
    }
    return;
  }
  // Whether the body of a selected message goes on at the start of the
  // next window.
  bool in_body = false;
  for (kernels::PaddedText window; !(window = reader.next_window()).empty();) {
    std::size_t pos = 0;
    if (in_body) {
      pos = list_body(window, 0);
      in_body = pos == window.size();
    }
    // The header that ends a message is tested at once, so back-to-back
    // selected messages are collected one after the other: the search stops
    // at it when it holds a pattern.
    while (!in_body) {
      const std::size_t header_end = find_selected_header(window, pos);
      if (header_end == std::string_view::npos) break;
      pos = list_body(window, header_end);
      in_body = pos == window.size();
    }
    // The list has the window's lines in hand: it is done with them before
    // the next window takes their place.
    found_.finish_batch();
  }
}

}  // namespace listing
