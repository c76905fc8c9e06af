// Fast search for short patterns in a long text: how the scan skips the
// lines of messages that are not selected.
#ifndef LGSCAN_LISTING_PATTERN_SEARCH_H_
#define LGSCAN_LISTING_PATTERN_SEARCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace listing {

// The position of the first occurrence of `pattern` in `text`, or nothing.
std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern);

struct Match {
  std::size_t at;      // npos when nothing was found.
  std::size_t length;  // The length of the pattern found there.
};

// One or two patterns, none of them empty, made ready once for the many
// searches of a scan: the scan stops at every selected header, so what a
// search costs before and after its loop counts as much as the loop.
class PatternSearch {
 public:
  explicit PatternSearch(std::span<const std::string_view> patterns);

  // The first position at or after `from` where one of the patterns begins
  // in `text`; where two begin there, the first of them.
  Match find(std::string_view text, std::size_t from) const;

  std::size_t longest() const { return longest_; }

 private:
  // The first pattern that begins at text[at], where 16 bytes and the
  // longest pattern fit, if any; and the same for the candidates of `mask`
  // (bit i stands for position `pos` + i).
  template <std::size_t Count>
  Match match_at(const char* text, std::size_t at) const;
  template <std::size_t Count>
  Match first_in_mask(const char* text, std::size_t pos, std::uint64_t mask) const;

  template <std::size_t Count>
  Match search_sse2(std::string_view text, std::size_t& from) const;
  template <std::size_t Count>
  Match search_avx2(std::string_view text, std::size_t& from) const;

  std::array<std::string_view, 2> patterns_;
  std::size_t count_;
  std::size_t longest_ = 0;
  // Each pattern's first 16 bytes, and a bit for each of them that it has: a
  // candidate is then checked with one compare.
  alignas(16) std::array<std::array<char, 16>, 2> heads_{};
  std::array<unsigned, 2> head_bits_{};
};

}  // namespace listing

#endif  // LGSCAN_LISTING_PATTERN_SEARCH_H_
