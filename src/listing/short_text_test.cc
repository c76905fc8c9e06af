/*
 * Checks same_short_text() on equal texts, then with one byte changed at each position in turn.
 */
#include "listing/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace listing {
namespace {

TEST(SameShortText, EveryLengthAndEveryDifferingByte) {
  // Sizes past 64 leave the SSE2 branch, so the loop over words runs too.
  for (std::size_t size = 0; size <= 80; ++size) {
    std::string a(size, 'x');
    for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<char>('a' + i % 26);
    std::string b = a;
    ASSERT_TRUE(same_short_text(a.data(), b.data(), size)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      b[at] ^= 0x20;
      ASSERT_FALSE(same_short_text(a.data(), b.data(), size)) << size << " " << at;
      b[at] ^= 0x20;
    }
  }
}

}  // namespace
}  // namespace listing
