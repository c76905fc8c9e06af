// What the kernels' own files share: each level's table, and the plain
// forms that the vector forms fall back on for what is too short for a block.
#ifndef LGSCAN_KERNELS_INTERNAL_H_
#define LGSCAN_KERNELS_INTERNAL_H_

#include "kernels/kernels.h"

namespace kernels::detail {

extern const Table kPlainTable;
#if defined(__x86_64__)
extern const Table kSse2Table;
extern const Table kAvx2Table;
extern const Table kAvx512Table;
#endif
#if defined(__aarch64__)
extern const Table kNeonTable;
#endif

inline bool is_unclean(unsigned char byte) {
  return byte >= 0x80 || byte == kNul || byte == kCarriageReturn || byte == kEndOfText;
}

std::size_t find_unclean_plain(const char* text, std::size_t size);

// Copies text[0, size) to `out` cleaned, a byte at a time; returns how many
// bytes it wrote.
std::size_t clean_copy_bytewise(const char* text, std::size_t size, char* out, bool& ended);

// Copies text[0, size) to `out` with a CR before every line feed, a byte at
// a time; returns how many bytes it wrote.
std::size_t expand_line_feeds_bytewise(const char* text, std::size_t size, char* out);

// The first match at or after `from` by plain string search: for the
// positions too near the end of a text for a whole block.
Match find_pattern_tail(const PatternSet& set, std::string_view text, std::size_t from);

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_INTERNAL_H_
