#include "listing/pattern_search.h"

#include <algorithm>
#include <bit>
#include <cassert>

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
constexpr std::size_t kMaxPatterns = 2;

// The first of `patterns` that begins at text[at] and fits, if any.
inline Match match_at(std::string_view text, std::span<const std::string_view> patterns, std::size_t at) {
  for (std::string_view pattern : patterns)
    if (text[at] == pattern.front() && pattern.size() <= text.size() - at &&
        same_short_text(text.data() + at, pattern.data(), pattern.size()))
      return {at, pattern.size()};
  return {kNotFound, 0};
}

// The first candidate of `mask` (bit i stands for position `pos` + i) that is
// a real match.
inline Match first_in_mask(std::string_view text, std::span<const std::string_view> patterns, std::size_t pos,
                           std::uint64_t mask) {
  for (; mask != 0; mask &= mask - 1) {
    Match match = match_at(text, patterns, pos + static_cast<std::size_t>(std::countr_zero(mask)));
    if (match.at != kNotFound) return match;
  }
  return {kNotFound, 0};
}

// Both searches below test a block of positions at once: a candidate holds a
// pattern's first byte and, where that pattern would end, its last byte.
// Patterns hold a callsign and a '>', so the two together are rare outside
// real matches, and each candidate is then checked whole. They advance `i`
// past the blocks they have tested. `Count` is the number of patterns, known
// when compiled, so that the block loop holds nothing but loads, compares and
// one branch.

#ifdef __SSE2__
template <std::size_t Count>
Match search_sse2(std::string_view text, std::span<const std::string_view> patterns, std::size_t longest,
                  std::size_t& i) {
  static_assert(Count <= kMaxPatterns);
  __m128i firsts[Count], lasts[Count];
  std::size_t ends[Count];
  for (std::size_t k = 0; k < Count; ++k) {
    firsts[k] = _mm_set1_epi8(patterns[k].front());
    lasts[k] = _mm_set1_epi8(patterns[k].back());
    ends[k] = patterns[k].size() - 1;
  }
  std::size_t pos = i;
  for (; pos + longest - 1 + 16 <= text.size(); pos += 16) {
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
    if (Match match = first_in_mask(text, patterns, pos, mask); match.at != kNotFound) {
      i = pos;
      return match;
    }
  }
  i = pos;
  return {kNotFound, 0};
}
#endif

#if defined(LGSCAN_CPU_DISPATCH)
template <std::size_t Count>
__attribute__((target("avx2"))) Match search_avx2(std::string_view text,
                                                  std::span<const std::string_view> patterns,
                                                  std::size_t longest, std::size_t& i) {
  static_assert(Count <= kMaxPatterns);
  __m256i firsts[Count], lasts[Count];
  std::size_t ends[Count];
  for (std::size_t k = 0; k < Count; ++k) {
    firsts[k] = _mm256_set1_epi8(patterns[k].front());
    lasts[k] = _mm256_set1_epi8(patterns[k].back());
    ends[k] = patterns[k].size() - 1;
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
  std::size_t pos = i;
  // Two blocks to a branch: candidates are rare, the loop is the cost.
  for (; pos + longest - 1 + 64 <= text.size(); pos += 64) {
    const char* at = text.data() + pos;
    __m256i low = hits_at(at);
    __m256i high = hits_at(at + 32);
    if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
    std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    if (Match match = first_in_mask(text, patterns, pos, mask); match.at != kNotFound) {
      i = pos;
      return match;
    }
  }
  i = pos;
  return {kNotFound, 0};
}

#endif

}  // namespace

Match search_patterns(std::string_view text, std::span<const std::string_view> patterns, std::size_t from) {
  assert(patterns.size() <= kMaxPatterns);
  std::size_t longest = 0;
  for (std::string_view pattern : patterns) longest = std::max(longest, pattern.size());
  std::size_t i = from;
#if defined(LGSCAN_CPU_DISPATCH)
  if (textio::kHaveAvx2) {
    Match match = patterns.size() == 1 ? search_avx2<1>(text, patterns, longest, i)
                                       : search_avx2<2>(text, patterns, longest, i);
    if (match.at != kNotFound) return match;
  }
#endif
#ifdef __SSE2__
  Match match = patterns.size() == 1 ? search_sse2<1>(text, patterns, longest, i)
                                     : search_sse2<2>(text, patterns, longest, i);
  if (match.at != kNotFound) return match;
#endif
  // The positions too near the end for a whole block; all of a short text.
  Match first{kNotFound, 0};
  for (std::string_view pattern : patterns)
    if (std::size_t at = text.find(pattern, i); at < first.at) first = {at, pattern.size()};
  return first;
}

}  // namespace listing
