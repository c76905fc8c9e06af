// The AVX2 kernels, 32 bytes at a time, compiled for AVX2 function by
// function and used only where the processor has it. AVX-512's table is
// AVX2's with a cleaning copy and a CR insertion of its own.
#include "kernels/body_copy.h"
#include "kernels/cr_insertion.h"
#include "kernels/header_search.h"
#include "kernels/x86.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kernels {

namespace detail {

namespace {

// Below 0x80 a byte is unclean when it equals the entry for its low four
// bits (the others hold 0xFF, which no such byte equals). From 0x80 up the
// shuffle gives 0, which matches nothing there; in 7-bit text such a byte
// is marked by its own top bit.
template <bool kKeepTopBit>
LGSCAN_AVX2 std::size_t find_unclean_avx2(const char* text, std::size_t size) {
  const __m256i unclean_by_low_bits =
      _mm256_setr_epi8(kNul, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEndOfText, -1, -1, kCarriageReturn, -1, -1,
                       kNul, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEndOfText, -1, -1, kCarriageReturn, -1, -1);
  auto marks = [&](std::size_t at) LGSCAN_AVX2 {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    __m256i hits = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(unclean_by_low_bits, block), block);
    return kKeepTopBit ? hits : _mm256_or_si256(hits, block);
  };
  std::size_t i = 0;
  for (; i + 128 <= size; i += 128) {
    __m256i any = _mm256_or_si256(_mm256_or_si256(marks(i), marks(i + 32)),
                                  _mm256_or_si256(marks(i + 64), marks(i + 96)));
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  for (; i + 32 <= size; i += 32) {
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(marks(i)));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return i + find_unclean_sse2<kKeepTopBit>(text + i, size - i);
}

LGSCAN_AVX2 __m256i load32(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

LGSCAN_AVX2 std::uint64_t bits32(__m256i hits) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))};
}

// The bytes of 32 that keep a block of 64 from fitting: line feeds, NULs,
// Ctrl-Z, and in 7-bit text bytes with the top bit set.
template <bool kKeepTopBit>
LGSCAN_AVX2 __m256i unfit_for_crs(__m256i bytes) {
  const __m256i hits =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()),
                                      _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
                      _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kEndOfText))));
  return kKeepTopBit ? hits : _mm256_or_si256(hits, bytes);
}

// The 32 bytes with each CR made a line feed, by flipping the bits in which
// the two differ.
LGSCAN_AVX2 __m256i crs_as_line_feeds(__m256i block) {
  const __m256i crs = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(static_cast<char>(kCarriageReturn)));
  return _mm256_xor_si256(block,
                          _mm256_and_si256(crs, _mm256_set1_epi8(static_cast<char>(kCarriageReturn ^ '\n'))));
}

// As SSE2's, 32 bytes at a time.
template <bool kKeepTopBit>
LGSCAN_AVX2 CrStop end_lines_at_crs_avx2(char* text, std::size_t size) {
  auto fits = [](const char* p) LGSCAN_AVX2 {
    return _mm256_movemask_epi8(_mm256_or_si256(unfit_for_crs<kKeepTopBit>(load32(p)),
                                                unfit_for_crs<kKeepTopBit>(load32(p + 32)))) == 0;
  };
  auto convert = [](char* p) LGSCAN_AVX2 {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), crs_as_line_feeds(load32(p)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), crs_as_line_feeds(load32(p + 32)));
  };
  auto masks = [](const char* p) LGSCAN_AVX2 {
    CrMasks m{};
    for (std::size_t k = 0; k < 64; k += 32) {
      const __m256i raw = load32(p + k);
      const __m256i bytes = kKeepTopBit ? raw : _mm256_and_si256(raw, _mm256_set1_epi8(0x7F));
      m.cr |= bits32(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kCarriageReturn)))) << k;
      m.line_feed |= bits32(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))) << k;
      m.nul |= bits32(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())) << k;
      m.end_of_text |= bits32(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kEndOfText)))) << k;
      if (!kKeepTopBit) m.top |= bits32(raw) << k;
    }
    return m;
  };
  return end_lines_at_crs_by_64<kKeepTopBit>(text, size, fits, convert, masks);
}

// For each mask of 8 bits, the byte shuffle that gathers the bytes whose bit
// is set to the front, in order.
constexpr std::array<std::array<std::uint8_t, 8>, 256> kLeftPack = [] {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask)
    for (unsigned bit = 0, n = 0; bit < 8; ++bit)
      if (mask & (1u << bit)) table[mask][n++] = static_cast<std::uint8_t>(bit);
  return table;
}();

}  // namespace

// 32 bytes at a time: a block with nothing to drop is stored whole; any
// other is packed 8 bytes at a time by a shuffle from a table, each group
// stored right behind the last. The count of what each group keeps comes
// from the mask itself, so that the store of one group never waits for a
// load that the one before it made.
template <bool kKeepTopBit>
LGSCAN_AVX2_POPCNT std::size_t clean_copy_avx2(const char* text, std::size_t size, char* out, bool& ended) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m256i eot = _mm256_set1_epi8(static_cast<char>(kEndOfText));
  std::size_t in = 0, kept = 0;
  auto pack = [&](__m128i bytes, unsigned mask) LGSCAN_AVX2_POPCNT {
    __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLeftPack[mask].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kept), _mm_shuffle_epi8(bytes, order));
    kept += static_cast<std::size_t>(std::popcount(mask));
  };
  for (; in + 32 <= size; in += 32) {
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in));
    const __m256i block = kKeepTopBit ? raw : _mm256_and_si256(raw, _mm256_set1_epi8(0x7F));
    unsigned stop = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, eot)));
    unsigned drop = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_setzero_si256()), _mm256_cmpeq_epi8(block, cr))));
    if ((stop | drop) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + kept), block);
      kept += 32;
      continue;
    }
    if (stop != 0) break;              // The end of the text is in this block.
    if (drop == 0xFFFFFFFF) continue;  // All dropped, as in a run of NUL bytes.
    const unsigned keep = ~drop;
    const __m128i low = _mm256_castsi256_si128(block);
    const __m128i high = _mm256_extracti128_si256(block, 1);
    pack(low, keep & 0xFF);
    pack(_mm_srli_si128(low, 8), (keep >> 8) & 0xFF);
    pack(high, (keep >> 16) & 0xFF);
    pack(_mm_srli_si128(high, 8), keep >> 24);
  }
  return kept + clean_copy_sse2<kKeepTopBit>(text + in, size - in, out + kept, ended);
}

// AVX-512's cleaning copy falls back on these for what it leaves of a text.
template std::size_t clean_copy_avx2<false>(const char*, std::size_t, char*, bool&);
template std::size_t clean_copy_avx2<true>(const char*, std::size_t, char*, bool&);

namespace {

LGSCAN_AVX2_POPCNT std::size_t expand_line_feeds_avx2(const char* text, std::size_t size, PaddedOutput room) {
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  return detail::expand_by_shuffles(
      text, size, room.data(), [](const char* p) { return load16(p); },
      [&](__m128i block) LGSCAN_AVX2 { return mask16(_mm_cmpeq_epi8(block, newline)); },
      [&](__m128i block, unsigned half, const std::array<std::uint8_t, 16>& order, char* to) LGSCAN_AVX2 {
        const __m128i source = half == 0 ? _mm_unpacklo_epi64(block, crs) : _mm_unpackhi_epi64(block, crs);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(to),
            _mm_shuffle_epi8(source, _mm_load_si128(reinterpret_cast<const __m128i*>(order.data()))));
      });
}

LGSCAN_AVX2_POPCNT BodyStop copy_body_avx2(PaddedText text, HeaderShape shape, bool crs, PaddedOutput room) {
  char* const out = room.data();
  auto masks = [](const char* p) LGSCAN_AVX2 {
    BodyMasks m{};
    for (std::size_t k = 0; k < 64; k += 32) {
      const __m256i block = load32(p + k);
      m.line_feed |= bits32(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'))) << k;
      m.colon |= bits32(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(':'))) << k;
      m.arrow |= bits32(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('>'))) << k;
    }
    return m;
  };
  return detail::dispatch_body_copy(shape, crs, [&](auto one_line, auto with_crs) LGSCAN_AVX2_POPCNT {
    return detail::copy_body_by_64<decltype(one_line)::value, decltype(with_crs)::value>(text, out, masks);
  });
}

LGSCAN_AVX2 std::uint64_t line_feed_bits_avx2_raw(const char* text) {
  const __m256i newline = _mm256_set1_epi8('\n');
  auto mask_of = [&](std::size_t at) LGSCAN_AVX2 {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, newline)))};
  };
  return mask_of(0) | mask_of(32) << 32;
}

LGSCAN_AVX2 std::uint64_t line_feed_bits_avx2(PaddedText text) {
  return line_feed_bits_avx2_raw(text.data()) & detail::first_bits(text.size());
}

LGSCAN_AVX2 std::size_t find_line_feed_avx2(PaddedText text) {
  return detail::find_line_feed_by_64(text,
                                      [](const char* p) LGSCAN_AVX2 { return line_feed_bits_avx2_raw(p); });
}

LGSCAN_AVX2 __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

LGSCAN_AVX2 std::uint64_t nh_avx2(const char* text, std::size_t size) {
  const unsigned char* mask = detail::kFirstBytes.data() + 64 - size;
  const __m256i low = _mm256_and_si256(load256(text), load256(mask));
  const __m256i high = _mm256_and_si256(load256(text + 32), load256(mask + 32));
  const __m256i keyed_low = _mm256_add_epi32(low, load256(&kNhKeys[0]));
  const __m256i keyed_high = _mm256_add_epi32(high, load256(&kNhKeys[8]));
  const __m256i sum = _mm256_add_epi64(_mm256_mul_epu32(keyed_low, _mm256_srli_epi64(keyed_low, 32)),
                                       _mm256_mul_epu32(keyed_high, _mm256_srli_epi64(keyed_high, 32)));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

LGSCAN_AVX2 void hash_lines_avx2(const PaddedText* lines, std::size_t count, std::uint64_t* hashes) {
  detail::hash_lines_by_blocks(lines, count, hashes, [](const char* text, std::size_t size) LGSCAN_AVX2 {
    return nh_avx2(text, size);
  });
}

LGSCAN_AVX2 bool differ_avx2(const char* p, const char* q, std::size_t n) {
  const unsigned char* mask = detail::kFirstBytes.data() + 64 - n;
  const __m256i differ = _mm256_or_si256(
      _mm256_and_si256(_mm256_xor_si256(load256(p), load256(q)), load256(mask)),
      _mm256_and_si256(_mm256_xor_si256(load256(p + 32), load256(q + 32)), load256(mask + 32)));
  return !_mm256_testz_si256(differ, differ);
}

LGSCAN_AVX2 bool same_line_avx2(PaddedText a, PaddedText b) {
  return detail::same_line_by_64(
      a, b, [](const char* p, const char* q, std::size_t n) LGSCAN_AVX2 { return differ_avx2(p, q, n); });
}

// One or two patterns by their first and last bytes, as the other levels
// do; four and eight by the table of slots of each half of the bytes at 0
// and at the set's probe, two shuffles each, whatever the count, or for
// the byte at 0 one compare where every pattern begins with it.
LGSCAN_AVX2 HeaderStop find_header_avx2(const PatternSet& set, PaddedText window, std::size_t piece_from,
                                        std::size_t from) {
  return detail::dispatch_on_pattern_count(set, [&](auto count) LGSCAN_AVX2 {
    constexpr std::size_t kCount = decltype(count)::value;
    __m256i firsts[kCount], lasts[kCount];
    std::size_t ends[kCount];
    for (std::size_t k = 0; k < kCount; ++k) {
      firsts[k] = _mm256_set1_epi8(set.padded[k][0]);
      lasts[k] = _mm256_set1_epi8(set.padded[k][set.sizes[k] - 1]);
      ends[k] = set.sizes[k] - 1;
    }
    auto search = [&](auto candidates) LGSCAN_AVX2 {
      return detail::find_header_by_blocks<kCount>(
          set, window, piece_from, from, candidates,
          [](const char* p) LGSCAN_AVX2 { return line_feed_bits_avx2_raw(p); },
          [](const char* p, const char* q, std::size_t n) LGSCAN_AVX2 { return differ_avx2(p, q, n); });
    };
    auto of_halves = [](auto half) LGSCAN_AVX2 {
      return [half](const char* p) LGSCAN_AVX2 { return half(p) | half(p + 32) << 32; };
    };
    auto movemask = [](__m256i hits) LGSCAN_AVX2 {
      return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))};
    };
    if constexpr (kCount < 4) {
      return search(of_halves([&](const char* p) LGSCAN_AVX2 {
        __m256i hits = _mm256_setzero_si256();
        for (std::size_t k = 0; k < kCount; ++k)
          hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(load256(p), firsts[k]),
                                                        _mm256_cmpeq_epi8(load256(p + ends[k]), lasts[k])));
        return movemask(hits);
      }));
    } else {
      auto table = [&](PatternSet::Nibbles which) LGSCAN_AVX2 {
        return _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(set.slots_by_nibble[which].data())));
      };
      const __m256i low_at_start = table(PatternSet::kLowAtStart),
                    high_at_start = table(PatternSet::kHighAtStart);
      const __m256i low_at_probe = table(PatternSet::kLowAtProbe),
                    high_at_probe = table(PatternSet::kHighAtProbe);
      const __m256i low_nibble = _mm256_set1_epi8(0x0F);
      auto slots_of = [&](__m256i bytes, __m256i low, __m256i high) LGSCAN_AVX2 {
        return _mm256_and_si256(
            _mm256_shuffle_epi8(low, _mm256_and_si256(bytes, low_nibble)),
            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low_nibble)));
      };
      // Where the patterns share their first byte, it is compared.
      auto filtered = [&](auto shared_start) LGSCAN_AVX2 {
        return of_halves([&](const char* p) LGSCAN_AVX2 {
          const __m256i at_start = decltype(shared_start)::value
                                       ? _mm256_cmpeq_epi8(load256(p), firsts[0])
                                       : slots_of(load256(p), low_at_start, high_at_start);
          const __m256i slots =
              _mm256_and_si256(at_start, slots_of(load256(p + set.probe), low_at_probe, high_at_probe));
          return ~movemask(_mm256_cmpeq_epi8(slots, _mm256_setzero_si256())) & 0xFFFFFFFFu;
        });
      };
      if (set.shared_start) return search(filtered(std::true_type{}));
      return search(filtered(std::false_type{}));
    }
  });
}

}  // namespace

constexpr Table kAvx2Table = {
    .level = Level::kAvx2,
    .seven_bit = {find_unclean_avx2<false>, clean_copy_entry<clean_copy_avx2<false>>,
                  end_lines_at_crs_avx2<false>},
    .eight_bit = {find_unclean_avx2<true>, clean_copy_entry<clean_copy_avx2<true>>,
                  end_lines_at_crs_avx2<true>},
    .expand_line_feeds = expand_line_feeds_avx2,
    .copy_body = copy_body_avx2,
    .line_feed_bits = line_feed_bits_avx2,
    .find_line_feed = find_line_feed_avx2,
    .find_last_line_feed = find_last_line_feed_sse2,
    .find_header = find_header_avx2,
    .hash_lines = hash_lines_avx2,
    .same_line = same_line_avx2,
};

// AVX2's kernels, but for the cleaning copy and the CR insertion.
constexpr Table kAvx512Table = [] {
  Table table = kAvx2Table;
  table.level = Level::kAvx512;
  table.seven_bit.clean_copy = clean_copy_entry<clean_copy_avx512<false>>;
  table.eight_bit.clean_copy = clean_copy_entry<clean_copy_avx512<true>>;
  table.expand_line_feeds = expand_line_feeds_avx512;
  return table;
}();

}  // namespace detail

}  // namespace kernels

#endif
