// Search for the patterns that select headers: how the scan skips the lines
// of messages that are not selected.
#ifndef LGSCAN_LISTING_PATTERN_SEARCH_H_
#define LGSCAN_LISTING_PATTERN_SEARCH_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "kernels/kernels.h"

namespace listing {

// The position of the first occurrence of `pattern` in `text`, or nothing.
std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern);

using Match = kernels::Match;

// One or two patterns, none of them empty, made ready once for the many
// searches of a scan: the scan stops at every selected header, so what a
// search costs before and after its loop counts as much as the loop.
class PatternSearch {
 public:
  explicit PatternSearch(std::span<const std::string_view> patterns) : set_(patterns) {}

  // The first position at or after `from` where one of the patterns begins
  // in `text`; where two begin there, the first of them. `text` needs the
  // kernels' slack after its end.
  Match find(std::string_view text, std::size_t from) const {
    return kernels::active().find_pattern(set_, text, from);
  }

 private:
  kernels::PatternSet set_;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_PATTERN_SEARCH_H_
