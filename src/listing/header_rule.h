// What makes a line a header.
#ifndef LGSCAN_LISTING_HEADER_RULE_H_
#define LGSCAN_LISTING_HEADER_RULE_H_

#include <string_view>

namespace listing {

// A header ends in ':' and a line feed, with a '>' somewhere before that ':'.
// (A line feed only ever ends a line, so "the last ':' after the first '>'
// is followed by a line feed" comes to the same.) Every body line of a
// selected message passes through it, so it is inline.
inline bool ends_like_header(std::string_view line) { return line.ends_with(":\n"); }

inline bool is_header(std::string_view line) {
  return ends_like_header(line) && line.substr(0, line.size() - 2).find('>') != std::string_view::npos;
}

}  // namespace listing

#endif  // LGSCAN_LISTING_HEADER_RULE_H_
