// The one AVX-512 kernel: the cleaning copy, by the byte compress of VBMI2.
// AVX-512's other kernels are AVX2's.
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

}  // namespace detail

}  // namespace kernels

#endif
