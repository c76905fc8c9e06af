// Equality of short texts, and the unaligned loads it is built on, inline:
// lines are at most 255 bytes and mostly a few dozen, where a call into the
// library costs more than the compare.
#ifndef LGSCAN_LISTING_SHORT_TEXT_H_
#define LGSCAN_LISTING_SHORT_TEXT_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace listing {

// Unaligned loads of 8 and 4 bytes, in the machine's byte order.
inline std::uint64_t load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

inline std::uint32_t load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

inline bool same_short_text(const char* a, const char* b, std::size_t size) {
#if defined(__SSE2__)
  // Body lines run from 16 to 64 bytes, their lengths all over that range:
  // four 16-byte compares whose starts are clamped to the last 16 bytes
  // settle any of them with no branch on where the size falls.
  if (size >= 16 && size <= 64) {
    const std::size_t last = size - 16;
    auto same_at = [&](std::size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
    };
    __m128i same = _mm_and_si128(_mm_and_si128(same_at(0), same_at(std::min<std::size_t>(16, last))),
                                 _mm_and_si128(same_at(std::min<std::size_t>(32, last)), same_at(last)));
    return _mm_movemask_epi8(same) == 0xFFFF;
  }
#endif
  // Otherwise, up to 32 bytes, a fixed set of overlapping words whatever the
  // length, so that the branches depend on the size class only. All loads
  // stay inside both texts.
  if (size >= 16) {
    std::size_t i = 0;
    for (; i + 32 < size; i += 16)
      if ((load64(a + i) ^ load64(b + i)) | (load64(a + i + 8) ^ load64(b + i + 8))) return false;
    const std::size_t last = size - 16;
    return ((load64(a + i) ^ load64(b + i)) | (load64(a + i + 8) ^ load64(b + i + 8)) |
            (load64(a + last) ^ load64(b + last)) | (load64(a + last + 8) ^ load64(b + last + 8))) == 0;
  }
  if (size >= 8) return ((load64(a) ^ load64(b)) | (load64(a + size - 8) ^ load64(b + size - 8))) == 0;
  if (size >= 4) return ((load32(a) ^ load32(b)) | (load32(a + size - 4) ^ load32(b + size - 4))) == 0;
  return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

}  // namespace listing

#endif  // LGSCAN_LISTING_SHORT_TEXT_H_
