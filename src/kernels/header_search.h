// The header search's skeleton, which the levels share.
#ifndef LGSCAN_KERNELS_HEADER_SEARCH_H_
#define LGSCAN_KERNELS_HEADER_SEARCH_H_

#include "kernels/internal.h"

namespace kernels::detail {

// A level's header search for a count of patterns known when compiled,
// `of(count)`, with a std::integral_constant, for the set's count rounded
// up to 1, 2, 4 or 8 (the set fills the slots in between): then the block
// loop holds nothing but loads, compares and one branch.
// The searches for four and eight, which lists of callsigns take, are kept
// apart from those for one and two, so that their loops do not share the
// registers of the ones that most runs take.
template <std::size_t kCount, typename Of>
LGSCAN_APART HeaderStop search_apart(Of& of) {
  return of(std::integral_constant<std::size_t, kCount>{});
}

template <typename Of>
LGSCAN_SKELETON HeaderStop dispatch_on_pattern_count(const PatternSet& set, Of&& of) {
  static_assert(PatternSet::kMost == 8);
  if (set.count == 1) return of(std::integral_constant<std::size_t, 1>{});
  if (set.count == 2) return of(std::integral_constant<std::size_t, 2>{});
  if (set.count <= 4) return search_apart<4>(of);
  return search_apart<8>(of);
}

// find_header of every level, with the level's operations on blocks of 64
// bytes: `candidates(p)` gives a bit for each of the 64 positions from p at
// which some pattern's first byte stands and, where that pattern would end,
// its last byte; `line_feeds(p)` a bit for each line feed among the 64 bytes
// from p; `differ(p, q, n)` whether the first n bytes at p and q differ.
// Each candidate is then compared whole with the patterns, and the line that
// holds a match is found from the line feeds within 64 bytes on either side:
// such a line is shorter than a piece, and so is one whole. Until a match
// lies in a header (or in any line, where the set stops in any) the search
// goes on past that line, with no return to the caller in between. Loads from a block reach the pattern's
// length past it, which the slack allows.
template <std::size_t kCount, typename Candidates, typename LineFeeds, typename Differ>
LGSCAN_SKELETON HeaderStop find_header_by_blocks(const PatternSet& set, PaddedText window,
                                                 std::size_t piece_from, std::size_t from,
                                                 Candidates&& candidates, LineFeeds&& line_feeds,
                                                 Differ&& differ) {
  constexpr std::size_t npos = std::string_view::npos;
  const char* const text = window.data();
  const std::size_t size = window.size();
  std::size_t pos = from;
  while (pos < size) {
    std::uint64_t mask = candidates(text + pos) & first_bits(size - pos);
    std::size_t next = pos + 64;
    while (mask != 0) {
      const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(mask));
      mask &= mask - 1;
      std::size_t k = 0;
      // The slots after the set's last pattern repeat it: the first that
      // matches is never one of them. Of several patterns, a candidate most
      // often holds the last byte of none but one, which a byte compare
      // tells before the masked compare of the whole.
      while (k < kCount &&
             (at + set.sizes[k] > size ||
              (kCount > 1 && text[at + set.sizes[k] - 1] != set.padded[k][set.sizes[k] - 1]) ||
              differ(text + at, set.padded[k].data(), set.sizes[k])))
        ++k;
      if (k == kCount) continue;
      // The line feed that ends the line comes at the match's last byte at
      // the soonest.
      const std::size_t last = at + set.sizes[k] - 1;
      const std::uint64_t ahead = line_feeds(text + last) & first_bits(size - last);
      if (ahead == 0) return {at, k, npos, npos};
      const std::size_t end = last + static_cast<std::size_t>(std::countr_zero(ahead)) + 1;
      std::size_t start = piece_from;
      if (at - piece_from >= 64) {
        const std::uint64_t behind = line_feeds(text + at - 64);
        if (behind == 0) return {at, k, npos, npos};
        start = at - static_cast<std::size_t>(std::countl_zero(behind));
      } else if (const std::uint64_t behind = line_feeds(text + piece_from) & first_bits(at - piece_from);
                 behind != 0) {
        start = piece_from + 64 - static_cast<std::size_t>(std::countl_zero(behind));
      }
      if (set.stop == PatternSet::Stop::kInAnyLine || text[end - 2] == ':') return {at, k, start, end};
      // No other match in this line can be in a header.
      next = piece_from = end;
      break;
    }
    pos = next;
  }
  return {npos, 0, npos, npos};
}

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_HEADER_SEARCH_H_
