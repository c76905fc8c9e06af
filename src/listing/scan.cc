#include "listing/scan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <span>

#include "listing/header_rule.h"
#include "textio/pieces.h"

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
  // A one-line header is no header by the search's own rule: it stops at
  // every match, and the scan judges the line.
  return kernels::PatternSet(
      std::span<const std::string_view>(patterns, count),
      selection.one_line ? kernels::PatternSet::Stop::kInAnyLine : kernels::PatternSet::Stop::kInHeaders);
}

}  // namespace

Scanner::Scanner(const Selection& selection, distinct::FoundLines& found)
    : Scanner(selection, &found, nullptr) {}

Scanner::Scanner(const Selection& selection, textio::DosWriter& messages)
    : Scanner(selection, nullptr, &messages) {}

Scanner::Scanner(const Selection& selection, distinct::FoundLines* found, textio::DosWriter* messages)
    : selection_(selection),
      found_(found),
      messages_(messages),
      conversation_(selection.pattern1, selection.pattern2),
      search_(search_for(selection)),
      pattern1_searched_(can_be_in_a_line(selection.pattern1)) {
  // Every pattern holds a '>': the stop at a selected header relies on it.
  assert(selection.pattern1.find('>') != std::string::npos);
  assert(!selection.between_mode || selection.pattern2.find('>') != std::string::npos);
}

bool Scanner::match_counts(std::string_view text, std::size_t at, std::size_t length) const {
  return !(selection_.exact_sender && at > 0 && is_callsign_character(text[at - 1])) &&
         !(selection_.exact_receiver && at + length < text.size() &&
           is_callsign_character(text[at + length]));
}

bool Scanner::holds_match(std::string_view text, std::string_view pattern) const {
  for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1))
    if (match_counts(text, at, pattern.size())) return true;
  return false;
}

std::optional<Scanner::Header> Scanner::find_selected_header(kernels::PaddedText window, std::size_t from) {
  // Where the search goes on, and where a piece begins at or before it.
  std::size_t search_from = from;
  std::size_t piece_from = from;
  const auto find_header = kernels::active().find_header;
  for (;;) {
    const kernels::HeaderStop stop = find_header(*search_, window, piece_from, search_from);
    if (stop.at == std::string_view::npos) return std::nullopt;
    const std::size_t length = search_->sizes[stop.pattern];
    std::size_t start = stop.start, end = stop.end;
    if (end == std::string_view::npos) {
      // A long line, which the search could not see whole: the piece rule
      // says where the piece that holds the match is.
      start = textio::piece_start(window, piece_from, stop.at);
      end = start + textio::piece_at(window, start).size();
    }
    const std::string_view piece = window.view().substr(start, end - start);
    // Where in the piece a match counts: all of a header on its own line,
    // the address of a one-line header; nowhere in a piece that is no
    // header. A match holds a '>' before its last two characters, so a piece
    // that ends like a header is one; and it cannot run past the end of
    // such a piece, as it would hold the line feed before its own end.
    const std::size_t scope = selection_.one_line       ? address_end(piece)
                              : ends_like_header(piece) ? piece.size()
                                                        : std::string_view::npos;
    const std::size_t at = stop.at - start;
    if (scope == std::string_view::npos || at + length > scope) {
      // No later match in the piece can count either.
      search_from = piece_from = end;
      continue;
    }
    const std::string_view address = piece.substr(0, scope);
    if (!match_counts(address, at, length)) {
      // With --exact, a later match in the same header may still stand whole.
      search_from = stop.at + 1;
      piece_from = start;
      continue;
    }
    if (selection_.between_mode && found_ != nullptr) {
      // pattern1, when it can be in a header at all, is the first pattern
      // searched for; a match of pattern2 may still have it later on.
      const bool holds_pattern1 =
          pattern1_searched_ && (stop.pattern == 0 || holds_match(address, selection_.pattern1));
      conversation_.mark_direction(holds_pattern1, *found_);
    }
    selected_any_ = true;
    return Header{start, end, start + scope};
  }
}

template <typename EachPiece>
std::size_t Scanner::each_body_piece(kernels::PaddedText window, std::size_t from, EachPiece&& each) {
  const std::size_t size = window.size();
  const auto line_feed_bits = kernels::active().line_feed_bits;
  const bool one_line = selection_.one_line;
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
    if (one_line ? address_end(piece) != std::string_view::npos : is_header(piece)) return start;
    each(piece);
    start = end;
  }
  return size;
}

std::size_t Scanner::take_body(kernels::PaddedText window, std::size_t from) {
  if (messages_ == nullptr)
    return each_body_piece(window, from, [&](kernels::PaddedText piece) { found_->add_line(piece); });
  const std::size_t end = each_body_piece(window, from, [](kernels::PaddedText) {});
  messages_->write(window.view().substr(from, end - from));
  return end;
}

std::size_t Scanner::take_message(kernels::PaddedText window, const Header& header) {
  if (messages_ != nullptr) {
    messages_->write_piece(window.view().substr(header.start, header.end - header.start));
  } else if (selection_.one_line) {
    // What follows the address is the first body line, unless it is only
    // the line feed or nothing.
    const kernels::PaddedText text =
        window.substr(header.address_end + 1, header.end - header.address_end - 1);
    if (!text.empty() && text.view() != "\n") found_->add_line(text);
  }
  return take_body(window, header.end);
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
      pos = take_body(window, 0);
      in_body = pos == window.size();
    }
    // The header that ends a message is tested at once, so back-to-back
    // selected messages are collected one after the other: the search stops
    // at it when it holds a pattern.
    while (!in_body) {
      const std::optional<Header> header = find_selected_header(window, pos);
      if (!header) break;
      pos = take_message(window, *header);
      in_body = pos == window.size();
    }
    // The list has the window's lines in hand: it is done with them before
    // the next window takes their place.
    if (found_ != nullptr) found_->finish_batch();
  }
}

}  // namespace listing
