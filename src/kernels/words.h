// Work on machine words as on short vectors of bytes, the same on every byte
// order: loads are little-endian, so that bit 8i of a word always stands for
// the i-th byte in memory, and every per-byte test is exact, with no borrow
// from one byte into the next.
#ifndef LGSCAN_KERNELS_WORDS_H_
#define LGSCAN_KERNELS_WORDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kernels {

// The widest word that the target handles in one register: 64 bits where it
// has them, 32 bits on 32-bit targets, where 64-bit arithmetic is emulated.
using Word = std::conditional_t<sizeof(void*) >= 8, std::uint64_t, std::uint32_t>;

template <typename W>
constexpr W byteswap_word(W w) {
  W swapped = 0;
  for (std::size_t i = 0; i < sizeof(W); ++i) swapped |= ((w >> (8 * i)) & 0xFF) << (8 * (sizeof(W) - 1 - i));
  return swapped;
}

// The bytes at `p`, the first in the lowest bits, on any byte order.
template <typename W = Word>
inline W load_le(const char* p) {
  W w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = byteswap_word(w);
  return w;
}

template <typename W = Word>
inline void store_le(char* p, W w) {
  if constexpr (std::endian::native == std::endian::big) w = byteswap_word(w);
  std::memcpy(p, &w, sizeof w);
}

inline std::uint64_t load64(const char* p) { return load_le<std::uint64_t>(p); }
inline std::uint32_t load32(const char* p) { return load_le<std::uint32_t>(p); }

// `byte` in every byte of a word.
template <typename W = Word>
constexpr W repeat(unsigned char byte) {
  return static_cast<W>(~W{0} / 0xFF) * byte;
}

// 0x80 in each byte of `x` that is zero, and 0 in every other byte.
template <typename W = Word>
constexpr W zero_bytes(W x) {
  const W low7 = repeat<W>(0x7F);
  return static_cast<W>(~(((x & low7) + low7) | x | low7));
}

// Nonzero when some byte of `x` is zero. Cheaper than zero_bytes, but a
// borrow may mark bytes above a zero byte, so it answers only "any".
template <typename W = Word>
constexpr W has_zero_byte(W x) {
  return static_cast<W>((x - repeat<W>(0x01)) & ~x & repeat<W>(0x80));
}

// The index of the first byte that `marks` (0x80 per byte) marks.
template <typename W>
constexpr std::size_t first_marked(W marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

template <typename W>
constexpr std::size_t last_marked(W marks) {
  return sizeof(W) - 1 - static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

// One bit per byte from marks of 0x80 per byte: bit i for byte i.
template <typename W>
constexpr unsigned gather_marks(W marks) {
  if constexpr (sizeof(W) == 8)
    return static_cast<unsigned>(((marks >> 7) * 0x0102040810204080ull) >> 56);
  else
    return static_cast<unsigned>((((marks >> 7) * 0x10204080u) >> 28) & 0xF);
}

}  // namespace kernels

#endif  // LGSCAN_KERNELS_WORDS_H_
