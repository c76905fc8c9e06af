#include "listing/pattern_search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "listing/short_text.h"
#include "textio/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listing {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;
// A candidate's first bytes are checked in one compare of this many.
constexpr std::size_t kHead = 16;

}  // namespace

std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern) {
  if (text.empty()) return std::nullopt;
  std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

PatternSearch::PatternSearch(std::span<const std::string_view> patterns) : count_(patterns.size()) {
  assert(count_ >= 1 && count_ <= patterns_.size());
  for (std::size_t k = 0; k < count_; ++k) {
    std::string_view pattern = patterns[k];
    assert(!pattern.empty());
    patterns_[k] = pattern;
    longest_ = std::max(longest_, pattern.size());
    std::size_t head = std::min(pattern.size(), kHead);
    std::memcpy(heads_[k].data(), pattern.data(), head);
    head_bits_[k] = head == kHead ? 0xFFFFu : (1u << head) - 1;
  }
}

#ifdef __SSE2__
template <std::size_t Count>
Match PatternSearch::match_at(const char* text, std::size_t at) const {
  for (std::size_t k = 0; k < Count; ++k) {
    std::string_view pattern = patterns_[k];
    __m128i head = _mm_load_si128(reinterpret_cast<const __m128i*>(heads_[k].data()));
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, head)));
    if ((same & head_bits_[k]) == head_bits_[k] &&
        (pattern.size() <= kHead ||
         same_short_text(text + at + kHead, pattern.data() + kHead, pattern.size() - kHead)))
      return {at, pattern.size()};
  }
  return {kNotFound, 0};
}

template <std::size_t Count>
Match PatternSearch::first_in_mask(const char* text, std::size_t pos, std::uint64_t mask) const {
  for (; mask != 0; mask &= mask - 1) {
    Match match = match_at<Count>(text, pos + static_cast<std::size_t>(std::countr_zero(mask)));
    if (match.at != kNotFound) return match;
  }
  return {kNotFound, 0};
}
#endif

// Both searches below test a block of positions at once: a candidate holds a
// pattern's first byte and, where that pattern would end, its last byte.
// Patterns hold a callsign and a '>', so the two together are rare outside
// real matches, and each candidate is then checked whole. They advance
// `from` past the blocks they have tested, and test only blocks after which
// 16 bytes and the longest pattern fit in `text`, for the check of a
// candidate. `Count` is the number of patterns, known when compiled, so that
// the block loop holds nothing but loads, compares and one branch.

#ifdef __SSE2__
template <std::size_t Count>
Match PatternSearch::search_sse2(std::string_view text, std::size_t& from) const {
  __m128i firsts[Count], lasts[Count];
  std::size_t ends[Count];
  for (std::size_t k = 0; k < Count; ++k) {
    firsts[k] = _mm_set1_epi8(patterns_[k].front());
    lasts[k] = _mm_set1_epi8(patterns_[k].back());
    ends[k] = patterns_[k].size() - 1;
  }
  const std::size_t reach = std::max(longest_, kHead) - 1;
  std::size_t pos = from;
  for (; pos + reach + 16 <= text.size(); pos += 16) {
    const char* at = text.data() + pos;
    __m128i hits = _mm_setzero_si128();
    for (std::size_t k = 0; k < Count; ++k) {
      __m128i heads = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), firsts[k]);
      __m128i tails =
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + ends[k])), lasts[k]);
      hits = _mm_or_si128(hits, _mm_and_si128(heads, tails));
    }
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask == 0) continue;
    if (Match match = first_in_mask<Count>(text.data(), pos, mask); match.at != kNotFound) {
      from = pos;
      return match;
    }
  }
  from = pos;
  return {kNotFound, 0};
}
#endif

#if defined(LGSCAN_CPU_DISPATCH)
template <std::size_t Count>
__attribute__((target("avx2"))) Match PatternSearch::search_avx2(std::string_view text,
                                                                 std::size_t& from) const {
  __m256i firsts[Count], lasts[Count];
  std::size_t ends[Count];
  for (std::size_t k = 0; k < Count; ++k) {
    firsts[k] = _mm256_set1_epi8(patterns_[k].front());
    lasts[k] = _mm256_set1_epi8(patterns_[k].back());
    ends[k] = patterns_[k].size() - 1;
  }
  auto hits_at = [&](const char* at) __attribute__((target("avx2"), always_inline)) {
    __m256i hits = _mm256_setzero_si256();
    for (std::size_t k = 0; k < Count; ++k) {
      __m256i heads = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), firsts[k]);
      __m256i tails =
          _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + ends[k])), lasts[k]);
      hits = _mm256_or_si256(hits, _mm256_and_si256(heads, tails));
    }
    return hits;
  };
  const std::size_t reach = std::max(longest_, kHead) - 1;
  std::size_t pos = from;
  // Two blocks to a branch: candidates are rare, the loop is the cost.
  for (; pos + reach + 64 <= text.size(); pos += 64) {
    const char* at = text.data() + pos;
    __m256i low = hits_at(at);
    __m256i high = hits_at(at + 32);
    if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
    std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    if (Match match = first_in_mask<Count>(text.data(), pos, mask); match.at != kNotFound) {
      from = pos;
      return match;
    }
  }
  from = pos;
  return {kNotFound, 0};
}
#endif

Match PatternSearch::find(std::string_view text, std::size_t from) const {
#if defined(LGSCAN_CPU_DISPATCH)
  if (textio::kHaveAvx2) {
    Match match = count_ == 1 ? search_avx2<1>(text, from) : search_avx2<2>(text, from);
    if (match.at != kNotFound) return match;
  }
#endif
#ifdef __SSE2__
  Match match = count_ == 1 ? search_sse2<1>(text, from) : search_sse2<2>(text, from);
  if (match.at != kNotFound) return match;
#endif
  // The positions too near the end for a whole block; all of a short text.
  Match first{kNotFound, 0};
  for (std::size_t k = 0; k < count_; ++k)
    if (std::size_t at = text.find(patterns_[k], from); at < first.at) first = {at, patterns_[k].size()};
  return first;
}

}  // namespace listing
