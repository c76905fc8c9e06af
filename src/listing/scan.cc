#include "listing/scan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "listing/aprs.h"
#include "listing/header_rule.h"
#include "textio/pieces.h"

// The steps of the scan that come once for each selected message are
// inlined into each shape's loop: a call would cost as much as the step.
#if defined(__GNUC__)
#define LGSCAN_STEP __attribute__((always_inline)) inline
#else
#define LGSCAN_STEP inline
#endif

namespace listing {

namespace {

// The search sees a line whole within 64 bytes of a match on either side,
// and takes it for one piece.
static_assert(2 * 64 + kernels::PatternSet::kLongest < textio::kMaxPiece);

// Room for the texts of APRS messages without their message numbers, which
// wait in the list's batch until it is looked up.
constexpr std::size_t kUnnumbered = std::size_t{64} << 10;

kernels::PatternSet::Stop stop_for(const Selection& selection) {
  // A one-line header is no header by the search's own rule: it stops at
  // every match, and the scan judges the line.
  return selection.one_line ? kernels::PatternSet::Stop::kInAnyLine : kernels::PatternSet::Stop::kInHeaders;
}

std::optional<kernels::PatternSet> search_for(const Selection& selection, const HeaderMatcher& matcher) {
  const std::vector<std::string> texts = selection.aprs ? matcher.aprs_candidates() : matcher.candidates();
  if (texts.empty()) return std::nullopt;
  const std::vector<std::string_view> patterns(texts.begin(), texts.end());
  return kernels::PatternSet(patterns, stop_for(selection));
}

// Where the header search stopped: the piece that holds the match. In a
// long line, which the search could not see whole, the piece rule says
// where that piece is, given that a piece begins at `piece_from`.
struct StoppedPiece {
  std::size_t start;
  std::size_t end;

  StoppedPiece(kernels::PaddedText window, std::size_t piece_from, const kernels::HeaderStop& stop)
      : start(stop.start), end(stop.end) {
    if (end == std::string_view::npos) {
      start = textio::piece_start(window, piece_from, stop.at);
      end = start + textio::piece_at(window, start).size();
    }
  }
};

template <bool kOneLine>
bool is_header_of_shape(std::string_view piece) {
  return kOneLine ? address_end(piece) != std::string_view::npos : is_header(piece);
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
      matcher_(selection),
      search_(search_for(selection, matcher_)),
      pattern1_searched_(matcher_.literal() && can_be_in_a_line(matcher_.pattern(0))),
      search_decides_(matcher_.search_decides() && !(found != nullptr && selection.between_mode)),
      unnumbered_(selection.aprs && found != nullptr ? kUnnumbered : 0) {}

LGSCAN_STEP bool Scanner::holds_match(std::string_view text, std::string_view pattern) const {
  for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1))
    if (matcher_.stands_whole(text, at, pattern.size())) return true;
  return false;
}

void Scanner::mark_literal_direction(bool first) {
  conversation_.mark_direction(first ? 0 : 1, matcher_.pattern(first ? 0 : 1), *found_);
}

bool Scanner::selects(std::string_view header) {
  // Only a direction line needs the match that names it.
  const bool names_direction = found_ != nullptr && selection_.between_mode;
  const std::optional<HeaderMatcher::Match> match = matcher_.match(
      header, names_direction ? HeaderMatcher::Which::kLeftmostLongest : HeaderMatcher::Which::kAny);
  if (!match) return false;
  if (names_direction)
    conversation_.mark_direction(upper_case(header.substr(match->start, match->end - match->start)), *found_);
  return true;
}

template <bool kOneLine, bool kWholeMessages>
LGSCAN_STEP std::optional<Scanner::Header> Scanner::find_selected_header(kernels::PaddedText window,
                                                                         std::size_t from) {
  // Where the search goes on, and where a piece begins at or before it.
  std::size_t search_from = from;
  std::size_t piece_from = from;
  const auto find_header = kernels::active().find_header;
  for (;;) {
    const kernels::HeaderStop stop = find_header(*search_, window, piece_from, search_from);
    if (stop.at == std::string_view::npos) return std::nullopt;
    const std::size_t length = search_->sizes[stop.pattern];
    const auto [start, end] = StoppedPiece(window, piece_from, stop);
    std::string_view piece = window.view().substr(start, end - start);
    const std::size_t at = stop.at - start;
    // Where a match counts: all of a header on its own line, the address of
    // a one-line header. A piece that the search saw whole is a header on
    // its own line.
    if (kOneLine) {
      const std::size_t address = address_end(piece);
      if (address == std::string_view::npos || at >= address) {
        // No header, or a match past the address, as every later match in
        // the piece is too.
        search_from = piece_from = end;
        continue;
      }
      if (at + length > address) {
        // A match that runs past the address; a shorter pattern may still
        // stand in it further on.
        search_from = start + at + 1;
        piece_from = start;
        continue;
      }
      piece = piece.substr(0, address);
    } else if (stop.end == std::string_view::npos && !ends_like_header(piece)) {
      // A match holds a '>' before its last two characters, so a piece that
      // ends like a header is one; and it cannot run past the end of such a
      // piece, as it would hold the line feed before its own end. No match
      // in a piece that is no header counts.
      search_from = piece_from = end;
      continue;
    }
    if (!matcher_.literal() && !search_decides_) {
      // The matcher looks at the whole piece.
      if (!selects(piece)) {
        search_from = piece_from = end;
        continue;
      }
    } else if (!matcher_.stands_whole(piece, at, length)) {
      // With --exact, a later match in the same header may still stand whole.
      search_from = stop.at + 1;
      piece_from = start;
      continue;
    } else if (!kWholeMessages && selection_.between_mode && matcher_.literal()) {
      // The first pattern, when it can be in a header at all, is the first
      // searched for; a match of the second may still have it later on.
      const bool first = pattern1_searched_ && (stop.pattern == 0 || holds_match(piece, matcher_.pattern(0)));
      mark_literal_direction(first);
    }
    selected_any_ = true;
    return Header{start, end, start + piece.size()};
  }
}

template <bool kOneLine>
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
    if (is_header_of_shape<kOneLine>(piece)) return start;
    found_->add_line(piece);
    start = end;
  }
  return size;
}

template <bool kOneLine, bool kWholeMessages>
LGSCAN_STEP Scanner::Taken Scanner::take_body(kernels::PaddedText window, std::size_t from) {
  std::size_t end;
  if (kWholeMessages) {
    // The body is written in the same pass that finds the next header.
    end = from + messages_->write_body(window.substr(from),
                                       kOneLine ? kernels::HeaderShape::kOneLine : kernels::HeaderShape::kOwnLine);
  } else {
    end = list_body<kOneLine>(window, from);
  }
  return {end, end == window.size() ? Open::kBody : Open::kNothing};
}

Scanner::Taken Scanner::take_rest_of_line(kernels::PaddedText window, std::size_t from) {
  for (std::size_t at = from; at < window.size();) {
    const kernels::PaddedText piece = textio::piece_at(window, at);
    if (address_end(piece) != std::string_view::npos) return {at, Open::kNothing};
    if (messages_ != nullptr)
      messages_->write_piece(piece);
    else
      found_->add_line(piece);
    at += piece.size();
    if (piece.view().back() == '\n') return {at, Open::kNothing};
  }
  return {window.size(), Open::kRestOfLine};
}

template <bool kOneLine, bool kWholeMessages>
LGSCAN_STEP Scanner::Taken Scanner::take_message(kernels::PaddedText window, const Header& header) {
  const kernels::PaddedText piece = window.substr(header.start, header.end - header.start);
  if (kWholeMessages) messages_->write_piece(piece);
  if (kOneLine) {
    // What follows the address is the message's text, unless it is only
    // the line feed or nothing: then the lines that follow are its body.
    const kernels::PaddedText text =
        window.substr(header.address_end + 1, header.end - header.address_end - 1);
    if (!text.empty() && text.view() != "\n") {
      // It may read as a header, and so equal a direction line.
      if (!kWholeMessages && !(selection_.between_mode && conversation_.listed_already(text.view())))
        found_->add_line(text);
      // The message is that line: a long one goes on in its next pieces.
      if (piece.view().back() == '\n') return {header.end, Open::kNothing};
      return take_rest_of_line(window, header.end);
    }
  }
  return take_body<kOneLine, kWholeMessages>(window, header.end);
}

template <bool kOneLine, bool kWholeMessages>
void Scanner::scan_windows(textio::DosReader& reader) {
  // What a selected message left open at the end of the last window.
  Open open = Open::kNothing;
  for (kernels::PaddedText window; !(window = reader.next_window()).empty();) {
    Taken taken{0, Open::kNothing};
    if (open == Open::kBody)
      taken = take_body<kOneLine, kWholeMessages>(window, 0);
    else if (kOneLine && open == Open::kRestOfLine)
      taken = take_rest_of_line(window, 0);
    // The header that ends a message is tested at once, so back-to-back
    // selected messages are collected one after the other: the search stops
    // at it when it holds a pattern.
    while (taken.open == Open::kNothing) {
      const std::optional<Header> header = find_selected_header<kOneLine, kWholeMessages>(window, taken.end);
      if (!header) break;
      taken = take_message<kOneLine, kWholeMessages>(window, *header);
    }
    open = taken.open;
    // The list has the window's lines in hand: it is done with them before
    // the next window takes their place.
    if (!kWholeMessages) found_->finish_batch();
  }
}

void Scanner::list_aprs_text(kernels::PaddedText line, std::string_view text, bool numbered) {
  const bool line_feed = line.view().back() == '\n';
  const std::size_t size = text.size() + (line_feed ? 1 : 0);
  if (size > textio::kMaxPiece) {
    const std::string listed = std::string(text) + (line_feed ? "\n" : "");
    // A text may read as a header, and so equal a direction line.
    if (!(selection_.between_mode && conversation_.listed_already(listed))) found_->add_long_line(listed);
    return;
  }
  kernels::PaddedText listed = line.substr(static_cast<std::size_t>(text.data() - line.data()));
  if (numbered) {
    // The text and its line feed, without the message number between them.
    if (unnumbered_used_ + size > unnumbered_.size()) {
      found_->finish_batch();  // Before their room is used again.
      unnumbered_used_ = 0;
    }
    char* copy = unnumbered_.data() + unnumbered_used_;
    std::memcpy(copy, text.data(), text.size());
    if (line_feed) copy[text.size()] = '\n';
    listed = unnumbered_.text(unnumbered_used_, size);
    unnumbered_used_ += size;
  }
  // A text may read as a header, and so equal a direction line.
  if (selection_.between_mode && conversation_.listed_already(listed.view())) return;
  found_->add_line(listed);
}

void Scanner::take_packet(kernels::PaddedText line) {
  const std::optional<AprsMessage> message = aprs_message(line.view());
  if (!message) return;
  // The header in a buffer that only grows: once per message, it is built
  // without a call to the string's own members.
  const std::size_t sender = message->sender.size();
  const std::size_t size = sender + 1 + message->receiver.size();
  if (aprs_header_.size() < size) aprs_header_.resize(size);
  char* const bytes = aprs_header_.data();
  std::memcpy(bytes, message->sender.data(), sender);
  bytes[sender] = '>';
  std::memcpy(bytes + sender + 1, message->receiver.data(), message->receiver.size());
  const std::string_view header(bytes, size);
  if (matcher_.literal()) {
    const bool first = holds_match(header, matcher_.pattern(0));
    if (!first && !(selection_.between_mode && holds_match(header, matcher_.pattern(1)))) return;
    if (found_ != nullptr && selection_.between_mode) mark_literal_direction(first);
  } else if (!selects(header)) {
    return;
  }
  selected_any_ = true;
  if (messages_ != nullptr) {
    // A retry, or the same message heard by another path or at another
    // time, is written once.
    std::string key(sender_callsign(message->sender));
    for (std::string_view part : {message->receiver, message->text, message->number})
      key.append(1, '\n').append(part);
    if (written_messages_.insert(std::move(key)).second) messages_->write(line.view());
    return;
  }
  if (message->acknowledgement || message->text.empty()) return;
  list_aprs_text(line, message->text, !message->number.empty());
}

void Scanner::take_long_line() {
  kernels::PaddedBuffer line(long_line_.size());
  std::memcpy(line.data(), long_line_.data(), long_line_.size());
  take_packet(line.text(0, line.size()));
  // The list is done with the line before it goes.
  if (found_ != nullptr) found_->finish_batch();
  long_line_.clear();
}

void Scanner::scan_aprs(textio::DosReader& reader) {
  const kernels::Table& kernels = kernels::active();
  for (kernels::PaddedText window; !(window = reader.next_window()).empty();) {
    const std::size_t size = window.size();
    std::size_t pos = 0;
    if (!long_line_.empty()) {
      // The line that the last window left goes on up to its line feed.
      const std::size_t lf = kernels.find_line_feed(window);
      pos = lf < size ? lf + 1 : size;
      long_line_.append(window.data(), pos);
      if (lf < size) take_long_line();
    }
    // A last line without a line feed may go on in the next window.
    const std::size_t last_lf = kernels.find_last_line_feed(window.data() + pos, size - pos);
    const std::size_t whole_lines = last_lf == std::string_view::npos ? pos : pos + last_lf + 1;
    while (pos < whole_lines) {
      const kernels::HeaderStop stop = kernels.find_header(*search_, window, pos, pos);
      if (stop.at >= whole_lines) break;
      std::size_t start = stop.start;
      std::size_t end = stop.end;
      if (end == std::string_view::npos) {
        const std::size_t lf_before = kernels.find_last_line_feed(window.data() + pos, stop.at - pos);
        start = lf_before == std::string_view::npos ? pos : pos + lf_before + 1;
        end = stop.at + kernels.find_line_feed(window.substr(stop.at)) + 1;
      }
      take_packet(window.substr(start, end - start));
      pos = end;
    }
    if (whole_lines < size) long_line_.append(window.data() + whole_lines, size - whole_lines);
    if (found_ != nullptr) found_->finish_batch();
    unnumbered_used_ = 0;
  }
  if (!long_line_.empty()) take_long_line();
}

void Scanner::scan_log(textio::DosReader& reader) {
  if (!search_) {
    // Nothing can be selected, but the log is still read to its end, so
    // that a failed read is reported and a writer into a pipe is not cut off.
    while (!reader.next_window().empty()) {
    }
    return;
  }
  // Each shape of log and of report has a loop of its own.
  const bool messages = messages_ != nullptr;
  if (selection_.aprs)
    scan_aprs(reader);
  else if (selection_.one_line)
    messages ? scan_windows<true, true>(reader) : scan_windows<true, false>(reader);
  else
    messages ? scan_windows<false, true>(reader) : scan_windows<false, false>(reader);
}

}  // namespace listing
