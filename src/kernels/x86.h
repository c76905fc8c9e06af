// What the x86-64 levels' own files share: the loads and masks of SSE2,
// and the kernels that one level's file takes from another's.
#ifndef LGSCAN_KERNELS_X86_H_
#define LGSCAN_KERNELS_X86_H_

#include "kernels/internal.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace kernels::detail {

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline unsigned mask16(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

// SSE2's, for what the wider levels leave of a text.
std::size_t find_unclean_sse2(const char* text, std::size_t size);
std::size_t clean_copy_sse2(const char* text, std::size_t size, char* out, bool& ended);
std::size_t find_last_line_feed_sse2(const char* text, std::size_t size);

// AVX2's, for what AVX-512 leaves of a text.
std::size_t clean_copy_avx2(const char* text, std::size_t size, char* out, bool& ended);

// AVX-512's kernels of its own, which AVX2's file puts in AVX-512's table.
std::size_t clean_copy_avx512(const char* text, std::size_t size, char* out, bool& ended);
std::size_t expand_line_feeds_avx512(const char* text, std::size_t size, PaddedOutput out);

}  // namespace kernels::detail

#endif

#endif  // LGSCAN_KERNELS_X86_H_
