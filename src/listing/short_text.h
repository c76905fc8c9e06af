// Equality of short texts, inline: lines are at most 255 bytes and mostly
// a few dozen, where a call into the library costs more than the compare.
#ifndef LGSCAN_LISTING_SHORT_TEXT_H_
#define LGSCAN_LISTING_SHORT_TEXT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

namespace listing {

inline bool same_short_text(const char* a, const char* b, std::size_t size) {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  auto half = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  // Up to 32 bytes, a fixed set of overlapping words whatever the length, so
  // that the branches depend on the size class only; all loads stay inside
  // both texts.
  if (size >= 16) {
    std::size_t i = 0;
    for (; i + 32 < size; i += 16)
      if ((word(a + i) ^ word(b + i)) | (word(a + i + 8) ^ word(b + i + 8))) return false;
    const std::size_t last = size - 16;
    return ((word(a + i) ^ word(b + i)) | (word(a + i + 8) ^ word(b + i + 8)) |
            (word(a + last) ^ word(b + last)) | (word(a + last + 8) ^ word(b + last + 8))) == 0;
  }
  if (size >= 8) return ((word(a) ^ word(b)) | (word(a + size - 8) ^ word(b + size - 8))) == 0;
  if (size >= 4) return ((half(a) ^ half(b)) | (half(a + size - 4) ^ half(b + size - 4))) == 0;
  return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

}  // namespace listing

#endif  // LGSCAN_LISTING_SHORT_TEXT_H_
