/*
 * Chains a long line's 16-byte rounds through one running value, each round a keyed 64-bit
 * multiply folded to 64 bits, so the result depends on their order.
 */
#include "kernels/line_hash.h"

#include <cassert>
#include <cstddef>

#include "kernels/words.h"

namespace kernels {

std::uint64_t fold_product_portable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t low_low = (a & 0xFFFFFFFF) * (b & 0xFFFFFFFF);
  const std::uint64_t high_low = (a >> 32) * (b & 0xFFFFFFFF);
  const std::uint64_t low_high = (a & 0xFFFFFFFF) * (b >> 32);
  const std::uint64_t high_high = (a >> 32) * (b >> 32);
  // Cannot overflow: the largest low_high, 2^64 - 2^33 + 1, plus two terms below 2^32 comes to at
  // most 2^64 - 1.
  const std::uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFF) + low_high;
  const std::uint64_t high = high_high + (high_low >> 32) + (middle >> 32);
  const std::uint64_t low = (middle << 32) | (low_low & 0xFFFFFFFF);
  return high ^ low;
}

std::uint64_t fold_product(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Product;
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
  return fold_product_portable(a, b);
#endif
}

namespace {

std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  // Without the keys, a zero operand would make the product zero and lose the other operand.
  return fold_product(a ^ 0xa0761d6478bd642full, b ^ 0xe7037ed1a0b428dbull);
}

}  // namespace

// Sixteen bytes to a round, the last round overlapping the one before, so
// there is no loop over single bytes.
std::uint64_t hash_long_line(std::string_view text) {
  assert(text.size() >= 16);
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = 0x8ebc6af09c88c6e3ull ^ n;
  // Strictly less, leaving 1 to 16 bytes for the last round: for n = 100, i stops after 80 and the
  // last round reads bytes 84 to 99.
  for (std::size_t i = 0; i + 16 < n; i += 16) h = fold(load64(p + i) ^ h, load64(p + i + 8));
  h = fold(load64(p + n - 16) ^ h, load64(p + n - 8));
  return fold(h, 0x589965cc75374cc3ull);
}

}  // namespace kernels
