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
  if (size >= 8) {
    // Whole words, the last one overlapping the one before.
    for (std::size_t i = 0; i + 8 < size; i += 8)
      if (word(a + i) != word(b + i)) return false;
    return word(a + size - 8) == word(b + size - 8);
  }
  for (std::size_t i = 0; i < size; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace listing

#endif  // LGSCAN_LISTING_SHORT_TEXT_H_
