// The CR insertion's skeletons, which the levels share: with a byte
// shuffle, without one, and a byte at a time.
#ifndef LGSCAN_KERNELS_CR_INSERTION_H_
#define LGSCAN_KERNELS_CR_INSERTION_H_

#include "kernels/internal.h"

namespace kernels::detail {

// Copies text[0, size) to `out` with a CR before every line feed, a byte at
// a time; returns how many bytes it wrote.
std::size_t expand_line_feeds_bytewise(const char* text, std::size_t size, char* out);

// For each mask of 8 bits, a bit for each line feed among 8 bytes of text,
// the byte shuffle that spreads those bytes and puts a CR before each line
// feed. It picks from a register of 16 bytes that holds the 8 bytes of text
// in its low half and CRs in its high half; of what it gives, the first 8
// and as many more as the mask has bits are the output.
alignas(16) inline constexpr std::array<std::array<std::uint8_t, 16>, 256> kCrBeforeLineFeeds = [] {
  std::array<std::array<std::uint8_t, 16>, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask)
    for (unsigned bit = 0, n = 0; bit < 8; ++bit) {
      if (mask & (1u << bit)) table[mask][n++] = 8;
      table[mask][n++] = static_cast<std::uint8_t>(bit);
    }
  return table;
}();

// A round of expand_by_shuffles: the 16 bytes at `from` with a CR before
// each line feed, at `to`. Returns a bit for each of their line feeds.
template <typename Load, typename LineFeeds, typename Spread>
LGSCAN_SKELETON unsigned spread_16(const char* from, char* to, Load& load, LineFeeds& line_feeds,
                                   Spread& spread) {
  const auto block = load(from);
  const unsigned mask = line_feeds(block);
  const unsigned low = mask & 0xFF, high = mask >> 8;
  spread(block, 0, kCrBeforeLineFeeds[low], to);
  spread(block, 1, kCrBeforeLineFeeds[high], to + 8 + std::popcount(low));
  return mask;
}

// expand_line_feeds of the levels that have a byte shuffle: 16 bytes of
// text a round, with no branch on what they hold. `load(p)` loads the 16
// bytes at p, `line_feeds(block)` gives a bit for each line feed among
// them, the first byte lowest, and `spread(block, half, order, to)` stores
// at `to` the 16 bytes that `order` (a row of kCrBeforeLineFeeds) picks
// from the block's low (0) or high (1) half and CRs. Each half's output
// follows the last; what a store writes past it, the next store writes
// over. The last bytes of a text that is not a whole count of blocks are
// done by a last round over its last 16, begun where the first of those
// was written, so that it writes some bytes of the round before again; a
// text shorter than a block goes a byte at a time.
template <typename Load, typename LineFeeds, typename Spread>
LGSCAN_SKELETON std::size_t expand_by_shuffles(const char* text, std::size_t size, char* out, Load&& load,
                                               LineFeeds&& line_feeds, Spread&& spread) {
  if (size < 16) return expand_line_feeds_bytewise(text, size, out);
  std::size_t in = 0, written = 0;
  unsigned mask = 0;
  for (; in + 16 <= size; in += 16) {
    mask = spread_16(text + in, out + written, load, line_feeds, spread);
    written += 16 + static_cast<std::size_t>(std::popcount(mask));
  }
  if (in == size) return written;
  // The bytes of the round before that the last one does again, and their
  // line feeds.
  const std::size_t again = in - (size - 16);
  written -= again + static_cast<std::size_t>(std::popcount(mask >> (16 - again)));
  mask = spread_16(text + size - 16, out + written, load, line_feeds, spread);
  return written + 16 + static_cast<std::size_t>(std::popcount(mask));
}

// The byte of the lowest bit of `bits`, which has `Bits` bits a byte: the
// bit at Bits * i, or just above it, is byte i's.
template <unsigned Bits, typename Mask>
LGSCAN_SKELETON std::size_t lowest_byte(Mask bits) {
  return (static_cast<std::size_t>(std::countr_zero(bits)) + Bits - 1) / Bits;
}

// expand_line_feeds of the levels without a byte shuffle, `Width` bytes of
// text a round. `line_feeds(in)` gives a bit for each line feed among the
// `Width` bytes from text + in, the one for byte i at Bits * i; `store(from,
// to)` stores the `Width` bytes of text from `from` at out + `to`. Most
// blocks of a text of lines longer than a block have one line feed at most:
// the block is stored, then stored again from that line feed on, one byte
// further, and the CR put in the byte between, with no branch on where the
// line feed is. (Without one, the CR lands past the block, where the next
// round writes.) A block with more stores each line apart. A round loads a
// block past its own, so the last bytes, short of two blocks, go a byte at
// a time.
template <std::size_t Width, unsigned Bits, typename LineFeeds, typename Store>
LGSCAN_SKELETON std::size_t expand_by_stores(const char* text, std::size_t size, char* out,
                                             LineFeeds&& line_feeds, Store&& store) {
  // A bit just past the last byte's, so that a block without a line feed has
  // its first at `Width`: for a mask of 0 some processors' search for the
  // lowest bit has no answer, and the compiler would branch on it.
  constexpr auto kPast = decltype(line_feeds(0)){1} << (Bits * (Width - 1) + 1);
  std::size_t in = 0, written = 0;
  for (; in + 2 * Width <= size; in += Width) {
    auto mask = line_feeds(in);
    if ((mask & (mask - 1)) == 0) {
      const std::size_t at = lowest_byte<Bits>(mask | kPast);
      store(in, written);
      store(in + at, written + at + 1);
      out[written + at] = '\r';
      written += Width + (mask != 0);
      continue;
    }
    std::size_t start = 0;
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = lowest_byte<Bits>(mask);
      store(in + start, written);
      written += at - start;
      out[written++] = '\r';
      start = at;
    }
    store(in + start, written);
    written += Width - start;
  }
  return written + expand_line_feeds_bytewise(text + in, size - in, out + written);
}

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_CR_INSERTION_H_
