// What makes a line a header, in the two shapes of log: headers on their
// own line, and, with --one-line, headers that share their line with the
// message's first text.
#ifndef LGSCAN_LISTING_HEADER_RULE_H_
#define LGSCAN_LISTING_HEADER_RULE_H_

#include <cstddef>
#include <string_view>

#include "kernels/padded.h"

namespace listing {

// A header on its own line ends in ':' and a line feed, with a '>'
// somewhere before that ':'. (A line feed only ever ends a line, so "the
// last ':' after the first '>' is followed by a line feed" comes to the
// same.) Every body line of a selected message passes through it, so it is
// inline.
inline bool ends_like_header(std::string_view line) { return line.ends_with(":\n"); }

inline bool is_header(std::string_view line) {
  return ends_like_header(line) && line.substr(0, line.size() - 2).find('>') != std::string_view::npos;
}

// A one-line header holds a '>' and, after its first '>', a ':', as in
// "K1ABC>W2DEF,WIDE1-1*:text". Its address runs from the line's start up
// to that ':', prefixes such as a time stamp included; the selection looks
// there alone, and what follows the ':' is the message's first body line.
// Returns where the address ends, or npos for a line that is no such header.
inline std::size_t address_end(std::string_view line) {
  const std::size_t arrow = line.find('>');
  return arrow == std::string_view::npos ? arrow : line.find(':', arrow + 1);
}

// How much of a log's start the hints of a run that lists nothing look at.
inline constexpr std::size_t kShapeSample = 65536;

// Whether a log that lists nothing is most likely one whose headers share
// their line with the text: in `log_start`, clean text that begins where a
// piece does, no piece is a header on its own line, and some piece is a
// one-line header with text after its address.
bool headers_share_their_line(kernels::PaddedText log_start);

// Whether some line of `log_start`, clean text, is an APRS message.
bool holds_aprs_message(std::string_view log_start);

}  // namespace listing

#endif  // LGSCAN_LISTING_HEADER_RULE_H_
