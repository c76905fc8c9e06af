// The x86-64 kernels: SSE2, which every x86-64 processor has, and AVX2 and
// AVX-512, compiled for those instruction sets function by function and
// used only where the processor has them. AVX-512 brings one kernel of its
// own; the others are AVX2's.
#include "kernels/internal.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kernels {

namespace {

__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
unsigned mask16(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

// ---------------------------------------------------------------- SSE2 --

std::size_t find_unclean_sse2(const char* text, std::size_t size) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  const __m128i zero = _mm_setzero_si128();
  // Marks the unclean bytes of 16 with their top bit, which movemask gathers.
  auto marks = [&](std::size_t at) {
    __m128i block = load16(text + at);
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, zero), _mm_cmpeq_epi8(block, cr)),
                                _mm_cmpeq_epi8(block, eot));
    return _mm_or_si128(hits, block);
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
  return i + detail::find_unclean_plain(text + i, size - i);
}

// Each block of 16 is stored with its top bits cleared; where it has bytes
// to drop, each run between them is stored on its own, loaded from where it
// begins, so that it lands right behind the run before. A store may write
// past the text kept so far; the next store, or the end, covers that.
std::size_t clean_copy_sse2(const char* text, std::size_t size, char* out, bool& ended) {
  const __m128i low_bits = _mm_set1_epi8(0x7F);
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  auto store = [&](std::size_t from, std::size_t to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + to), _mm_and_si128(load16(text + from), low_bits));
  };
  std::size_t in = 0, kept = 0;
  for (; in + 16 <= size; in += 16) {
    __m128i block = _mm_and_si128(load16(text + in), low_bits);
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
  return kept + detail::clean_copy_bytewise(text + in, size - in, out + kept, ended);
}

std::size_t expand_line_feeds_sse2(const char* text, std::size_t size, PaddedRoom room) {
  const __m128i newline = _mm_set1_epi8('\n');
  char* const out = room.data();
  return detail::expand_by_blocks<16>(text, size, out, [&](std::size_t in, std::size_t to) {
    const __m128i block = load16(text + in);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + to), block);
    const unsigned mask = mask16(_mm_cmpeq_epi8(block, newline));
    return mask == 0 ? std::size_t{16} : static_cast<std::size_t>(std::countr_zero(mask));
  });
}

std::uint64_t line_feeds_of_64_sse2_raw(const char* text) {
  const __m128i newline = _mm_set1_epi8('\n');
  auto mask_of = [&](std::size_t at) {
    return std::uint64_t{mask16(_mm_cmpeq_epi8(load16(text + at), newline))};
  };
  return mask_of(0) | mask_of(16) << 16 | mask_of(32) << 32 | mask_of(48) << 48;
}

std::uint64_t line_feeds_of_64_sse2(PaddedText text) {
  return line_feeds_of_64_sse2_raw(text.data()) & detail::first_bits(text.size());
}

std::size_t find_line_feed_sse2(PaddedText text) {
  return detail::find_line_feed_by_64(text, line_feeds_of_64_sse2_raw);
}

std::size_t find_last_line_feed_sse2(const char* text, std::size_t size) {
  const __m128i newline = _mm_set1_epi8('\n');
  return detail::find_last_line_feed_by_16<1>(
      text, size, [&](const char* p) { return mask16(_mm_cmpeq_epi8(load16(p), newline)); });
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
  return detail::by_pattern_count(set, [&](auto count) {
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
    return detail::find_header_by_blocks(set, window, piece_from, from, candidates, line_feeds_of_64_sse2_raw,
                                         differ_sse2);
  });
}

// ---------------------------------------------------------------- AVX2 --

#define LGSCAN_AVX2 __attribute__((target("avx2")))

// Below 0x80 a byte is unclean when it equals the entry for its low four
// bits (the others hold 0xFF, which no such byte equals). From 0x80 up the
// shuffle gives 0, which matches nothing there, and the byte is marked by
// its own top bit.
LGSCAN_AVX2 std::size_t find_unclean_avx2(const char* text, std::size_t size) {
  const __m256i unclean_by_low_bits =
      _mm256_setr_epi8(kNul, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEndOfText, -1, -1, kCarriageReturn, -1, -1,
                       kNul, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEndOfText, -1, -1, kCarriageReturn, -1, -1);
  auto marks = [&](std::size_t at) LGSCAN_AVX2 {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    __m256i hits = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(unclean_by_low_bits, block), block);
    return _mm256_or_si256(hits, block);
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
  return i + find_unclean_sse2(text + i, size - i);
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

// 32 bytes at a time: a block with nothing to drop is stored whole; any
// other is packed 8 bytes at a time by a shuffle from a table, each group
// stored right behind the last. The count of what each group keeps comes
// from the mask itself, so that the store of one group never waits for a
// load that the one before it made.
#define LGSCAN_AVX2_POPCNT __attribute__((target("avx2,popcnt")))
LGSCAN_AVX2_POPCNT std::size_t clean_copy_avx2(const char* text, std::size_t size, char* out, bool& ended) {
  const __m256i low_bits = _mm256_set1_epi8(0x7F);
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m256i eot = _mm256_set1_epi8(static_cast<char>(kEndOfText));
  std::size_t in = 0, kept = 0;
  auto pack = [&](__m128i bytes, unsigned mask) LGSCAN_AVX2_POPCNT {
    __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLeftPack[mask].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kept), _mm_shuffle_epi8(bytes, order));
    kept += static_cast<std::size_t>(std::popcount(mask));
  };
  for (; in + 32 <= size; in += 32) {
    __m256i block =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in)), low_bits);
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
  return kept + clean_copy_sse2(text + in, size - in, out + kept, ended);
}
#undef LGSCAN_AVX2_POPCNT

// ------------------------------------------------------------- AVX-512 --

// Where the processor has the byte compress of AVX-512 (VBMI2), a block of
// 64 is cleaned with no branch at all: one compress of what it keeps, one
// store.
#define LGSCAN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,popcnt")))
LGSCAN_AVX512 std::size_t clean_copy_avx512(const char* text, std::size_t size, char* out, bool& ended) {
  const __m512i low_bits = _mm512_set1_epi8(0x7F);
  const __m512i cr = _mm512_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m512i eot = _mm512_set1_epi8(static_cast<char>(kEndOfText));
  std::size_t in = 0, kept = 0;
  for (; in + 64 <= size; in += 64) {
    const __m512i block = _mm512_and_si512(_mm512_loadu_si512(text + in), low_bits);
    if (_mm512_cmpeq_epi8_mask(block, eot) != 0) break;  // The end of the text is in this block.
    const __mmask64 keep = _mm512_test_epi8_mask(block, block) & ~_mm512_cmpeq_epi8_mask(block, cr);
    _mm512_storeu_si512(out + kept, _mm512_maskz_compress_epi8(keep, block));
    kept += static_cast<std::size_t>(std::popcount(keep));
  }
  return kept + clean_copy_avx2(text + in, size - in, out + kept, ended);
}
#undef LGSCAN_AVX512

LGSCAN_AVX2 std::size_t expand_line_feeds_avx2(const char* text, std::size_t size, PaddedRoom room) {
  const __m256i newline = _mm256_set1_epi8('\n');
  char* const out = room.data();
  return detail::expand_by_blocks<32>(text, size, out, [&](std::size_t in, std::size_t to) LGSCAN_AVX2 {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + to), block);
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, newline)));
    return mask == 0 ? std::size_t{32} : static_cast<std::size_t>(std::countr_zero(mask));
  });
}

LGSCAN_AVX2 std::uint64_t line_feeds_of_64_avx2_raw(const char* text) {
  const __m256i newline = _mm256_set1_epi8('\n');
  auto mask_of = [&](std::size_t at) LGSCAN_AVX2 {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, newline)))};
  };
  return mask_of(0) | mask_of(32) << 32;
}

LGSCAN_AVX2 std::uint64_t line_feeds_of_64_avx2(PaddedText text) {
  return line_feeds_of_64_avx2_raw(text.data()) & detail::first_bits(text.size());
}

LGSCAN_AVX2 std::size_t find_line_feed_avx2(PaddedText text) {
  return detail::find_line_feed_by_64(text,
                                      [](const char* p) LGSCAN_AVX2 { return line_feeds_of_64_avx2_raw(p); });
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

LGSCAN_AVX2 HeaderStop find_header_avx2(const PatternSet& set, PaddedText window, std::size_t piece_from,
                                        std::size_t from) {
  return detail::by_pattern_count(set, [&](auto count) LGSCAN_AVX2 {
    constexpr std::size_t kCount = decltype(count)::value;
    __m256i firsts[kCount], lasts[kCount];
    std::size_t ends[kCount];
    for (std::size_t k = 0; k < kCount; ++k) {
      firsts[k] = _mm256_set1_epi8(set.padded[k][0]);
      lasts[k] = _mm256_set1_epi8(set.padded[k][set.sizes[k] - 1]);
      ends[k] = set.sizes[k] - 1;
    }
    auto half = [&](const char* p) LGSCAN_AVX2 {
      __m256i hits = _mm256_setzero_si256();
      for (std::size_t k = 0; k < kCount; ++k)
        hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(load256(p), firsts[k]),
                                                      _mm256_cmpeq_epi8(load256(p + ends[k]), lasts[k])));
      return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hits))};
    };
    return detail::find_header_by_blocks(
        set, window, piece_from, from,
        [&](const char* p) LGSCAN_AVX2 { return half(p) | half(p + 32) << 32; },
        [](const char* p) LGSCAN_AVX2 { return line_feeds_of_64_avx2_raw(p); },
        [](const char* p, const char* q, std::size_t n) LGSCAN_AVX2 { return differ_avx2(p, q, n); });
  });
}

#undef LGSCAN_AVX2

}  // namespace

namespace detail {

const Table kSse2Table = {
    .level = Level::kSse2,
    .find_unclean = find_unclean_sse2,
    .clean_copy = detail::clean_copy_entry<clean_copy_sse2>,
    .expand_line_feeds = expand_line_feeds_sse2,
    .line_feeds_of_64 = line_feeds_of_64_sse2,
    .find_line_feed = find_line_feed_sse2,
    .find_last_line_feed = find_last_line_feed_sse2,
    .find_header = find_header_sse2,
    .hash_lines = hash_lines_sse2,
    .same_line = same_line_sse2,
};

constexpr Table kAvx2Table = {
    .level = Level::kAvx2,
    .find_unclean = find_unclean_avx2,
    .clean_copy = detail::clean_copy_entry<clean_copy_avx2>,
    .expand_line_feeds = expand_line_feeds_avx2,
    .line_feeds_of_64 = line_feeds_of_64_avx2,
    .find_line_feed = find_line_feed_avx2,
    .find_last_line_feed = find_last_line_feed_sse2,
    .find_header = find_header_avx2,
    .hash_lines = hash_lines_avx2,
    .same_line = same_line_avx2,
};

// AVX2's kernels, but for the cleaning copy.
constexpr Table kAvx512Table = [] {
  Table table = kAvx2Table;
  table.level = Level::kAvx512;
  table.clean_copy = detail::clean_copy_entry<clean_copy_avx512>;
  return table;
}();

}  // namespace detail

}  // namespace kernels

#endif
