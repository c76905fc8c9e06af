// What the x86-64 levels' own files share: the loads and masks of SSE2,
// and the kernels that one level's file takes from another's.
#ifndef LGSCAN_KERNELS_X86_H_
#define LGSCAN_KERNELS_X86_H_

#include "kernels/internal.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

namespace kernels::detail {

// The instruction sets that the wider levels' kernels are compiled for,
// function by function. A template takes them from its first declaration,
// so the ones declared below name them there.
#define LGSCAN_AVX2 __attribute__((target("avx2")))
#define LGSCAN_AVX2_POPCNT __attribute__((target("avx2,popcnt")))
#define LGSCAN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,popcnt")))

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline unsigned mask16(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }

// SSE2's, for what the wider levels leave of a text.
template <bool kKeepTopBit>
std::size_t find_unclean_sse2(const char* text, std::size_t size);
template <bool kKeepTopBit>
std::size_t clean_copy_sse2(const char* text, std::size_t size, char* out, bool& ended);
std::size_t find_last_line_feed_sse2(const char* text, std::size_t size);

// AVX2's, for what AVX-512 leaves of a text.
template <bool kKeepTopBit>
LGSCAN_AVX2_POPCNT std::size_t clean_copy_avx2(const char* text, std::size_t size, char* out, bool& ended);

// AVX-512's kernels of its own, which AVX2's file puts in AVX-512's table.
template <bool kKeepTopBit>
LGSCAN_AVX512 std::size_t clean_copy_avx512(const char* text, std::size_t size, char* out, bool& ended);
std::size_t expand_line_feeds_avx512(const char* text, std::size_t size, PaddedOutput out);

}  // namespace kernels::detail

#endif

#endif  // LGSCAN_KERNELS_X86_H_
