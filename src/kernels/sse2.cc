// The SSE2 kernels, which every x86-64 processor has: 16 bytes at a time.
#include "kernels/body_copy.h"
#include "kernels/cr_insertion.h"
#include "kernels/header_search.h"
#include "kernels/x86.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <algorithm>
#include <bit>
#include <cstring>

namespace kernels {

namespace detail {

template <bool kKeepTopBit>
std::size_t find_unclean_sse2(const char* text, std::size_t size) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  const __m128i zero = _mm_setzero_si128();
  // Marks the unclean bytes of 16 with their top bit, which movemask
  // gathers; in 7-bit text a byte's own top bit marks it too.
  auto marks = [&](std::size_t at) {
    __m128i block = load16(text + at);
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, zero), _mm_cmpeq_epi8(block, cr)),
                                _mm_cmpeq_epi8(block, eot));
    return kKeepTopBit ? hits : _mm_or_si128(hits, block);
  };
  std::size_t i = 0;
  // Clean text is the common case: test 64 bytes with one branch.
  for (; i + 64 <= size; i += 64) {
    __m128i any =
        _mm_or_si128(_mm_or_si128(marks(i), marks(i + 16)), _mm_or_si128(marks(i + 32), marks(i + 48)));
    if (mask16(any) != 0) break;
  }
  for (; i + 16 <= size; i += 16)
    if (unsigned mask = mask16(marks(i)); mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(mask));
  return i + detail::find_unclean_plain<kKeepTopBit>(text + i, size - i);
}

// Each block of 16 is stored as read (in 7-bit text, its top bits cleared);
// where it has bytes to drop, each run between them is stored on its own,
// loaded from where it begins, so that it lands right behind the run
// before. A store may write past the text kept so far; the next store, or
// the end, covers that.
template <bool kKeepTopBit>
std::size_t clean_copy_sse2(const char* text, std::size_t size, char* out, bool& ended) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  auto as_read = [](__m128i block) {
    return kKeepTopBit ? block : _mm_and_si128(block, _mm_set1_epi8(0x7F));
  };
  auto store = [&](std::size_t from, std::size_t to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + to), as_read(load16(text + from)));
  };
  std::size_t in = 0, kept = 0;
  for (; in + 16 <= size; in += 16) {
    __m128i block = as_read(load16(text + in));
    unsigned stop = mask16(_mm_cmpeq_epi8(block, eot));
    unsigned drop =
        mask16(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_setzero_si128()), _mm_cmpeq_epi8(block, cr)));
    if ((stop | drop) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), block);
      kept += 16;
      continue;
    }
    kept = detail::keep_of_16(drop, stop, in, kept, ended, store);
    if (ended) return kept;
  }
  return kept + detail::clean_copy_bytewise<kKeepTopBit>(text + in, size - in, out + kept, ended);
}

// 16 bytes at a time: a CR becomes a line feed by flipping the bits in
// which the two differ.
template <bool kKeepTopBit>
CrStop end_lines_at_crs_sse2(char* text, std::size_t size) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  const __m128i zero = _mm_setzero_si128();
  const __m128i flip = _mm_set1_epi8(static_cast<char>(kCarriageReturn ^ '\n'));
  auto as_read = [](__m128i bytes) {
    return kKeepTopBit ? bytes : _mm_and_si128(bytes, _mm_set1_epi8(0x7F));
  };
  auto fits = [&](const char* p) {
    __m128i any = zero;
    for (std::size_t at = 0; at < 64; at += 16) {
      const __m128i bytes = load16(p + at);
      const __m128i hits =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, zero), _mm_cmpeq_epi8(bytes, newline)),
                       _mm_cmpeq_epi8(bytes, eot));
      any = _mm_or_si128(any, kKeepTopBit ? hits : _mm_or_si128(hits, bytes));
    }
    return mask16(any) == 0;
  };
  auto convert = [&](char* p) {
    for (std::size_t at = 0; at < 64; at += 16) {
      const __m128i block = load16(p + at);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + at),
                       _mm_xor_si128(block, _mm_and_si128(_mm_cmpeq_epi8(block, cr), flip)));
    }
  };
  auto masks = [&](const char* p) {
    CrMasks m{};
    for (std::size_t at = 0; at < 64; at += 16) {
      const __m128i raw = load16(p + at);
      const __m128i block = as_read(raw);
      m.cr |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, cr))} << at;
      m.line_feed |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, newline))} << at;
      m.nul |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, zero))} << at;
      m.end_of_text |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, eot))} << at;
      if (!kKeepTopBit) m.top |= std::uint64_t{mask16(raw)} << at;
    }
    return m;
  };
  return detail::end_lines_at_crs_by_64<kKeepTopBit>(text, size, fits, convert, masks);
}

// The wider levels fall back on these for what they leave of a text.
template std::size_t find_unclean_sse2<false>(const char*, std::size_t);
template std::size_t find_unclean_sse2<true>(const char*, std::size_t);
template std::size_t clean_copy_sse2<false>(const char*, std::size_t, char*, bool&);
template std::size_t clean_copy_sse2<true>(const char*, std::size_t, char*, bool&);

std::size_t find_last_line_feed_sse2(const char* text, std::size_t size) {
  const __m128i newline = _mm_set1_epi8('\n');
  return detail::find_last_line_feed_by_16<1>(
      text, size, [&](const char* p) { return mask16(_mm_cmpeq_epi8(load16(p), newline)); });
}

namespace {

std::size_t expand_line_feeds_sse2(const char* text, std::size_t size, PaddedOutput room) {
  const __m128i newline = _mm_set1_epi8('\n');
  char* const out = room.data();
  return detail::expand_by_stores<16, 1>(
      text, size, out, [&](std::size_t in) { return mask16(_mm_cmpeq_epi8(load16(text + in), newline)); },
      [&](std::size_t from, std::size_t to) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + to), load16(text + from));
      });
}

BodyStop copy_body_sse2(PaddedText text, HeaderShape shape, bool crs, PaddedOutput room) {
  char* const out = room.data();
  auto masks = [](const char* p) {
    BodyMasks m{};
    for (std::size_t at = 0; at < 64; at += 16) {
      const __m128i block = load16(p + at);
      m.line_feed |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')))} << at;
      m.colon |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, _mm_set1_epi8(':')))} << at;
      m.arrow |= std::uint64_t{mask16(_mm_cmpeq_epi8(block, _mm_set1_epi8('>')))} << at;
    }
    return m;
  };
  return dispatch_body_copy(shape, crs, [&](auto one_line, auto with_crs) {
    return copy_body_by_64<decltype(one_line)::value, decltype(with_crs)::value>(text, out, masks);
  });
}

std::uint64_t line_feed_bits_sse2_raw(const char* text) {
  const __m128i newline = _mm_set1_epi8('\n');
  auto mask_of = [&](std::size_t at) {
    return std::uint64_t{mask16(_mm_cmpeq_epi8(load16(text + at), newline))};
  };
  return mask_of(0) | mask_of(16) << 16 | mask_of(32) << 32 | mask_of(48) << 48;
}

std::uint64_t line_feed_bits_sse2(PaddedText text) {
  return line_feed_bits_sse2_raw(text.data()) & detail::first_bits(text.size());
}

std::size_t find_line_feed_sse2(PaddedText text) {
  return detail::find_line_feed_by_64(text, line_feed_bits_sse2_raw);
}

// The four 16-byte blocks of a line's first 64 bytes, past its `size`
// masked off.
struct Blocks16 {
  __m128i block[4];
};
Blocks16 masked_64_sse2(const char* text, std::size_t size) {
  const char* mask = reinterpret_cast<const char*>(detail::kFirstBytes.data()) + 64 - size;
  Blocks16 blocks;
  for (std::size_t k = 0; k < 4; ++k)
    blocks.block[k] = _mm_and_si128(load16(text + 16 * k), load16(mask + 16 * k));
  return blocks;
}

// NH: each 64-bit lane holds a pair of 32-bit words, which the multiply of
// its low word by its high word takes.
std::uint64_t nh_sse2(const char* text, std::size_t size) {
  const Blocks16 blocks = masked_64_sse2(text, size);
  __m128i sum = _mm_setzero_si128();
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i keyed =
        _mm_add_epi32(blocks.block[k], load16(reinterpret_cast<const char*>(&kNhKeys[4 * k])));
    sum = _mm_add_epi64(sum, _mm_mul_epu32(keyed, _mm_srli_epi64(keyed, 32)));
  }
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}

void hash_lines_sse2(const PaddedText* lines, std::size_t count, std::uint64_t* hashes) {
  detail::hash_lines_by_blocks(lines, count, hashes, nh_sse2);
}

// Whether the first n bytes, at most 64, at p and q differ.
bool differ_sse2(const char* p, const char* q, std::size_t n) {
  const char* mask = reinterpret_cast<const char*>(detail::kFirstBytes.data()) + 64 - n;
  __m128i differ = _mm_setzero_si128();
  for (std::size_t k = 0; k < 64; k += 16)
    differ =
        _mm_or_si128(differ, _mm_and_si128(_mm_xor_si128(load16(p + k), load16(q + k)), load16(mask + k)));
  return mask16(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF;
}

bool same_line_sse2(PaddedText a, PaddedText b) { return detail::same_line_by_64(a, b, differ_sse2); }

// A candidate holds a pattern's first byte and, where that pattern would
// end, its last byte. Patterns hold a callsign and a '>', so the two
// together are rare outside real matches.
HeaderStop find_header_sse2(const PatternSet& set, PaddedText window, std::size_t piece_from,
                            std::size_t from) {
  return detail::dispatch_on_pattern_count(set, [&](auto count) {
    constexpr std::size_t kCount = decltype(count)::value;
    __m128i firsts[kCount], lasts[kCount];
    std::size_t ends[kCount];
    for (std::size_t k = 0; k < kCount; ++k) {
      firsts[k] = _mm_set1_epi8(set.padded[k][0]);
      lasts[k] = _mm_set1_epi8(set.padded[k][set.sizes[k] - 1]);
      ends[k] = set.sizes[k] - 1;
    }
    auto candidates = [&](const char* p) {
      std::uint64_t mask = 0;
      for (std::size_t at = 0; at < 64; at += 16) {
        __m128i hits = _mm_setzero_si128();
        for (std::size_t k = 0; k < kCount; ++k)
          hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(load16(p + at), firsts[k]),
                                                  _mm_cmpeq_epi8(load16(p + at + ends[k]), lasts[k])));
        mask |= std::uint64_t{mask16(hits)} << at;
      }
      return mask;
    };
    return detail::find_header_by_blocks<kCount>(set, window, piece_from, from, candidates, line_feed_bits_sse2_raw,
                                         differ_sse2);
  });
}

}  // namespace

const Table kSse2Table = {
    .level = Level::kSse2,
    .seven_bit = {find_unclean_sse2<false>, clean_copy_entry<clean_copy_sse2<false>>,
                  end_lines_at_crs_sse2<false>},
    .eight_bit = {find_unclean_sse2<true>, clean_copy_entry<clean_copy_sse2<true>>,
                  end_lines_at_crs_sse2<true>},
    .expand_line_feeds = expand_line_feeds_sse2,
    .copy_body = copy_body_sse2,
    .line_feed_bits = line_feed_bits_sse2,
    .find_line_feed = find_line_feed_sse2,
    .find_last_line_feed = find_last_line_feed_sse2,
    .find_header = find_header_sse2,
    .hash_lines = hash_lines_sse2,
    .same_line = same_line_sse2,
};

}  // namespace detail

}  // namespace kernels

#endif
