// The AVX-512 kernels, both by the byte compress of VBMI2: the cleaning
// copy and the CR insertion. AVX-512's other kernels are AVX2's.
#include "kernels/x86.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <bit>

namespace kernels {

namespace detail {

// Where the processor has the byte compress of AVX-512 (VBMI2), a block of
// 64 is cleaned with no branch at all: one compress of what it keeps, one
// store.
template <bool kKeepTopBit>
LGSCAN_AVX512 std::size_t clean_copy_avx512(const char* text, std::size_t size, char* out, bool& ended) {
  const __m512i cr = _mm512_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m512i eot = _mm512_set1_epi8(static_cast<char>(kEndOfText));
  std::size_t in = 0, kept = 0;
  for (; in + 64 <= size; in += 64) {
    const __m512i raw = _mm512_loadu_si512(text + in);
    const __m512i block = kKeepTopBit ? raw : _mm512_and_si512(raw, _mm512_set1_epi8(0x7F));
    if (_mm512_cmpeq_epi8_mask(block, eot) != 0) break;  // The end of the text is in this block.
    const __mmask64 keep = _mm512_test_epi8_mask(block, block) & ~_mm512_cmpeq_epi8_mask(block, cr);
    _mm512_storeu_si512(out + kept, _mm512_maskz_compress_epi8(keep, block));
    kept += static_cast<std::size_t>(std::popcount(keep));
  }
  return kept + clean_copy_avx2<kKeepTopBit>(text + in, size - in, out + kept, ended);
}

template std::size_t clean_copy_avx512<false>(const char*, std::size_t, char*, bool&);
template std::size_t clean_copy_avx512<true>(const char*, std::size_t, char*, bool&);

namespace {

// The 32 bytes at the start of `block` with a CR before each line feed, at
// `to`, with no branch: each byte is spread over two, a CR and itself, and
// the compress keeps the CRs before line feeds only. Returns the count of
// line feeds.
LGSCAN_AVX512 std::size_t spread_32(__m512i block, char* to) {
  const __m512i crs = _mm512_set1_epi8('\r');
  // Each 16 bytes of the result take 8 of the block, twice over in a lane
  // of 16 for the byte unpack, which works within lanes.
  const __m512i eighths = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);
  const __m512i pairs = _mm512_unpacklo_epi8(crs, _mm512_permutexvar_epi64(eighths, block));
  const std::uint64_t line_feeds = _mm512_cmpeq_epi8_mask(pairs, _mm512_set1_epi8('\n'));
  const std::uint64_t kept = line_feeds >> 1 | 0xAAAAAAAAAAAAAAAAull;
  _mm512_storeu_si512(to, _mm512_maskz_compress_epi8(kept, pairs));
  return static_cast<std::size_t>(std::popcount(line_feeds));
}

}  // namespace

// 32 bytes of text a round into 64 of output; the rest, short of 32, from a
// masked load, which reads nothing past the text.
LGSCAN_AVX512 std::size_t expand_line_feeds_avx512(const char* text, std::size_t size, PaddedOutput room) {
  char* const out = room.data();
  std::size_t in = 0, written = 0;
  for (; in + 32 <= size; in += 32) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + in));
    written += 32 + spread_32(_mm512_castsi256_si512(block), out + written);
  }
  const std::size_t rest = size - in;
  return written + rest + spread_32(_mm512_maskz_loadu_epi8(first_bits(rest), text + in), out + written);
}

}  // namespace detail

}  // namespace kernels

#endif
