// What the kernels' own files share: each level's table, and the plain
// forms that the vector forms fall back on for what is too short for a block.
#ifndef LGSCAN_KERNELS_INTERNAL_H_
#define LGSCAN_KERNELS_INTERNAL_H_

#include <bit>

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

// The rounds of every level's expand_line_feeds. `block(in, to)` stores the
// `Width` bytes of the text from `in` at out + `to` and returns where the
// first line feed among them is, or `Width`. A round keeps what lies before
// that line feed, then the CR and the line feed: a round for each block
// without one, and one for each line. What a store writes past the line
// feed, the next round writes again.
template <std::size_t Width, typename Block>
std::size_t expand_by_blocks(const char* text, std::size_t size, char* out, Block&& block) {
  std::size_t in = 0, written = 0;
  while (in + Width <= size) {
    const std::size_t at = block(in, written);
    if (at == Width) {
      in += Width;
      written += Width;
      continue;
    }
    written += at;
    out[written++] = '\r';
    out[written++] = '\n';
    in += at + 1;
  }
  return written + expand_line_feeds_bytewise(text + in, size - in, out + written);
}

// What a block of 16 bytes that has bytes to drop or a Ctrl-Z keeps, for the
// levels that clean 16 bytes at a time: `drop` and `stop` have a bit for
// each byte to drop and each Ctrl-Z, and `store(from, to)` stores 16 cleaned
// bytes of the text from `from` at out + `to`. Each run between bytes to
// drop is stored on its own, right behind the run before; a store may write
// past what is kept so far, which the next covers. Returns the count of
// bytes kept, and sets `ended` at a Ctrl-Z.
template <typename Store>
std::size_t keep_of_16(unsigned drop, unsigned stop, std::size_t in, std::size_t kept, bool& ended,
                       Store&& store) {
  if (drop == 0xFFFF) return kept;  // All dropped, as in a run of NUL bytes.
  if (stop == 0 && (drop & (drop - 1)) == 0) {
    // One byte to drop, as CR LF text has in most blocks: two stores and no
    // branch on where it is.
    const unsigned at = static_cast<unsigned>(std::countr_zero(drop));
    store(in, kept);
    store(in + at + 1, kept + at);
    return kept + 15;
  }
  unsigned end = 16;
  if (stop != 0) {
    end = static_cast<unsigned>(std::countr_zero(stop));
    drop &= (1u << end) - 1;
    ended = true;
  }
  unsigned start = 0;
  for (; drop != 0; drop &= drop - 1) {
    const unsigned at = static_cast<unsigned>(std::countr_zero(drop));
    store(in + start, kept);
    kept += at - start;
    start = at + 1;
  }
  store(in + start, kept);
  return kept + end - start;
}

// The first match at or after `from` by plain string search: for the
// positions too near the end of a text for a whole block.
Match find_pattern_tail(const PatternSet& set, std::string_view text, std::size_t from);

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_INTERNAL_H_
