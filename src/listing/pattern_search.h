// Fast search for short patterns in a long text: how the scan skips the
// lines of messages that are not selected.
#ifndef LGSCAN_LISTING_PATTERN_SEARCH_H_
#define LGSCAN_LISTING_PATTERN_SEARCH_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace listing {

struct Match {
  std::size_t at;      // npos when nothing was found.
  std::size_t length;  // The length of the pattern found there.
};

// The first position at or after `from` where one of `patterns` (one or
// two, none of them empty) begins in `text`.
Match search_patterns(std::string_view text, std::span<const std::string_view> patterns, std::size_t from);

}  // namespace listing

#endif  // LGSCAN_LISTING_PATTERN_SEARCH_H_
