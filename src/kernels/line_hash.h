// The hash of a listed line: the same value on every platform and at every
// level of the kernels, so that a line is found whichever level listed it.
//
// A line of up to 64 bytes, as nearly every line is, is hashed from one
// block of 64 bytes, with what lies past its end masked off, so that no
// branch depends on its length: NH, the sum of the products of pairs of
// 32-bit words, each word with a key added, then mixed with the length. A
// longer line goes 16 bytes to a round. The length decides which of the two,
// so equal lines always hash alike.
#ifndef LGSCAN_KERNELS_LINE_HASH_H_
#define LGSCAN_KERNELS_LINE_HASH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kernels {

// The longest line that is hashed, and compared, as one masked block.
inline constexpr std::size_t kShortLine = 64;

// The keys of NH, one for each little-endian 32-bit word of a block.
alignas(64) inline constexpr std::array<std::uint32_t, 16> kNhKeys = {
    0x9e3779b9, 0x7f4a7c15, 0xf39cc060, 0x5cedc834, 0x1082276b, 0xf3a27251, 0xf86c6a11, 0xd0c18e95,
    0x2767f0b1, 0x53d27b8c, 0x4a5b6e2f, 0xc0a2b5e3, 0x8c3e1f57, 0x1d6b4a98, 0xe5f70c3b, 0x6a09e667};

// The hash of a short line from the NH sum of its block: every bit of the
// sum and of the length reaches the top bits, by which the list's table is
// indexed.
constexpr std::uint64_t finish_short_hash(std::uint64_t sum, std::size_t size) {
  std::uint64_t h = sum ^ (std::uint64_t{size} * 0x9e3779b97f4a7c15ull);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// The hash of a line of more than 64 bytes.
std::uint64_t hash_long_line(std::string_view text);

// The 128-bit product of a and b folded to 64 bits, its high half XOR its
// low half: it mixes every input bit into the result. The wide form uses the
// compiler's 128-bit integers where it has them; the portable form, four
// 32-bit products, gives the same value everywhere.
std::uint64_t fold_product(std::uint64_t a, std::uint64_t b);
std::uint64_t fold_product_portable(std::uint64_t a, std::uint64_t b);

}  // namespace kernels

#endif  // LGSCAN_KERNELS_LINE_HASH_H_
