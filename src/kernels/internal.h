// What the kernels' own files share: each level's table, and the plain
// forms that the vector forms fall back on for what is too short for a block.
#ifndef LGSCAN_KERNELS_INTERNAL_H_
#define LGSCAN_KERNELS_INTERNAL_H_

#include <array>
#include <cstdint>

#include "kernels/kernels.h"

namespace kernels::detail {

extern const Table kPlainTable;
#if defined(__x86_64__)
extern const Table kSse2Table;
extern const Table kSsse3Table;
extern const Table kAvx2Table;
#endif
#if defined(__aarch64__)
extern const Table kNeonTable;
#endif

inline bool is_unclean(unsigned char byte) {
  return byte >= 0x80 || byte == kNul || byte == kCarriageReturn || byte == kEndOfText;
}

std::size_t find_unclean_plain(const char* text, std::size_t size);

// For each mask of 8 bits, the byte shuffle that gathers the bytes whose bit
// is set to the front, in order, and how many they are: how the vector
// levels that have a byte shuffle pack a block of text with bytes to drop.
struct LeftPack {
  std::array<std::array<std::uint8_t, 16>, 256> shuffle{};
  std::array<std::uint8_t, 256> count{};
};

inline constexpr LeftPack kLeftPack = [] {
  LeftPack table;
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned n = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (mask & (1u << bit)) table.shuffle[mask][n++] = static_cast<std::uint8_t>(bit);
    table.count[mask] = static_cast<std::uint8_t>(n);
    while (n < 16) table.shuffle[mask][n++] = 0x80;
  }
  return table;
}();

// Cleans text[in, size) into text[out, ...), out <= in, a byte at a time;
// returns the new end of the clean text.
std::size_t clean_bytewise(char* text, std::size_t in, std::size_t size, std::size_t out, bool& ended);

// The first match at or after `from` by plain string search: for the
// positions too near the end of a text for a whole block.
Match find_pattern_tail(const PatternSet& set, std::string_view text, std::size_t from);

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_INTERNAL_H_
