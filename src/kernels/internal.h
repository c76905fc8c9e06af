// What the kernels' own files share: each level's table, and the plain
// forms that the vector forms fall back on for what is too short for a block.
#ifndef LGSCAN_KERNELS_INTERNAL_H_
#define LGSCAN_KERNELS_INTERNAL_H_

#include <algorithm>
#include <array>
#include <bit>
#include <type_traits>

#include "kernels/kernels.h"
#include "kernels/line_hash.h"

// The skeletons below take a level's block operations as lambdas. They are
// inlined into each level's kernel, so that the lambdas, compiled for that
// level's instruction set, are inlined into them in turn.
#if defined(__GNUC__)
#define LGSCAN_SKELETON __attribute__((always_inline)) inline
#else
#define LGSCAN_SKELETON inline
#endif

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

// The cleaning kernels come in two forms, by the template parameter
// kKeepTopBit: 7-bit text (false), whose every byte has its top bit cleared
// first, and 8-bit text (true), whose bytes are kept as they are.
template <bool kKeepTopBit>
inline bool is_unclean(unsigned char byte) {
  return (!kKeepTopBit && byte >= 0x80) || byte == kNul || byte == kCarriageReturn || byte == kEndOfText;
}

template <bool kKeepTopBit>
std::size_t find_unclean_plain(const char* text, std::size_t size);

// Copies text[0, size) to `out` cleaned, a byte at a time; returns how many
// bytes it wrote. `out` needs no slack.
template <bool kKeepTopBit>
std::size_t clean_copy_bytewise(const char* text, std::size_t size, char* out, bool& ended);

// A cleaning copy as the table has it, from one that takes raw pointers:
// the text and the room say that the slack is there, which the raw kernels,
// as they call one another for what is left of a text, rely on.
template <std::size_t (*Clean)(const char*, std::size_t, char*, bool&)>
std::size_t clean_copy_entry(PaddedText text, PaddedOutput out, bool& ended) {
  return Clean(text.data(), text.size(), out.data(), ended);
}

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

// What a block of 16 bytes that has bytes to drop or a Ctrl-Z keeps, for the
// levels that clean 16 bytes at a time: `drop` and `stop` have a bit for
// each byte to drop and each Ctrl-Z, and `store(from, to)` stores 16 cleaned
// bytes of the text from `from` at out + `to`. Each run between bytes to
// drop is stored on its own, right behind the run before; a store may write
// past what is kept so far, which the next covers. Returns the count of
// bytes kept, and sets `ended` at a Ctrl-Z.
template <typename Store>
LGSCAN_SKELETON std::size_t keep_of_16(unsigned drop, unsigned stop, std::size_t in, std::size_t kept,
                                       bool& ended, Store&& store) {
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

// The bits of a 64-bit mask that stand for the first `size` bytes.
inline std::uint64_t first_bits(std::size_t size) {
  return size >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << size) - 1;
}

// find_line_feed of every level: `mask_of_64(p)` gives a bit for each line
// feed among the 64 bytes at p, the first byte in the lowest bit. Most
// lines end within the first 64 bytes, so the loop's branch rarely fails
// to guess.
template <typename MaskOf64>
LGSCAN_SKELETON std::size_t find_line_feed_by_64(PaddedText text, MaskOf64&& mask_of_64) {
  for (std::size_t i = 0; i < text.size(); i += 64)
    if (const std::uint64_t mask = mask_of_64(text.data() + i); mask != 0)
      return std::min(text.size(), i + static_cast<std::size_t>(std::countr_zero(mask)));
  return text.size();
}

// find_last_line_feed of the levels that work 16 bytes at a time:
// `mask_of_16(p)` gives `Bits` bits for each line feed among the 16 bytes at
// p, the first byte lowest. The line feed looked for is most often among
// the 16 bytes just before.
template <unsigned Bits, typename MaskOf16>
LGSCAN_SKELETON std::size_t find_last_line_feed_by_16(const char* text, std::size_t size,
                                                      MaskOf16&& mask_of_16) {
  std::size_t i = size;
  for (; i >= 16; i -= 16)
    if (const auto mask = mask_of_16(text + i - 16); mask != 0)
      return i - 16 + static_cast<std::size_t>(std::bit_width(mask) - 1) / Bits;
  while (i > 0)
    if (text[--i] == '\n') return i;
  return std::string_view::npos;
}

// 64 bytes of 0xFF, then 64 of 0: the 64 bytes from kFirstBytes + 64 - n
// mask the first n bytes of a block.
alignas(64) inline constexpr std::array<unsigned char, 128> kFirstBytes = [] {
  std::array<unsigned char, 128> bytes{};
  for (std::size_t i = 0; i < 64; ++i) bytes[i] = 0xFF;
  return bytes;
}();

// hash_lines of every level: `nh(text, size)` is the NH sum of a short
// line's masked block.
template <typename Nh>
LGSCAN_SKELETON void hash_lines_by_blocks(const PaddedText* lines, std::size_t count, std::uint64_t* hashes,
                                          Nh&& nh) {
  for (std::size_t i = 0; i < count; ++i) {
    const PaddedText line = lines[i];
    hashes[i] = line.size() <= kShortLine ? finish_short_hash(nh(line.data(), line.size()), line.size())
                                          : hash_long_line(line);
  }
}

// same_line of every level: `differ(a, b, n)` tells whether the first n
// bytes, at most 64, of a and b differ, from one masked load of 64 bytes of
// each.
template <typename Differ>
LGSCAN_SKELETON bool same_line_by_64(PaddedText a, PaddedText b, Differ&& differ) {
  std::size_t at = 0;
  for (; a.size() - at > 64; at += 64)
    if (differ(a.data() + at, b.data() + at, std::size_t{64})) return false;
  return !differ(a.data() + at, b.data() + at, a.size() - at);
}

// A level's header search for a count of patterns known when compiled,
// `of(count)`, with a std::integral_constant, for the count of the set:
// then the block loop holds nothing but loads, compares and one branch.
template <typename Of>
LGSCAN_SKELETON HeaderStop dispatch_on_pattern_count(const PatternSet& set, Of&& of) {
  return set.count == 1 ? of(std::integral_constant<std::size_t, 1>{})
                        : of(std::integral_constant<std::size_t, 2>{});
}

// find_header of every level, with the level's operations on blocks of 64
// bytes: `candidates(p)` gives a bit for each of the 64 positions from p at
// which some pattern's first byte stands and, where that pattern would end,
// its last byte; `line_feeds(p)` a bit for each line feed among the 64 bytes
// from p; `differ(p, q, n)` whether the first n bytes at p and q differ.
// Each candidate is then compared whole with the patterns, and the line that
// holds a match is found from the line feeds within 64 bytes on either side:
// such a line is shorter than a piece, and so is one whole. Until a match
// lies in a header (or in any line, where the set stops in any) the search
// goes on past that line, with no return to the caller in between. Loads from a block reach the pattern's
// length past it, which the slack allows.
template <typename Candidates, typename LineFeeds, typename Differ>
LGSCAN_SKELETON HeaderStop find_header_by_blocks(const PatternSet& set, PaddedText window,
                                                 std::size_t piece_from, std::size_t from,
                                                 Candidates&& candidates, LineFeeds&& line_feeds,
                                                 Differ&& differ) {
  constexpr std::size_t npos = std::string_view::npos;
  const char* const text = window.data();
  const std::size_t size = window.size();
  std::size_t pos = from;
  while (pos < size) {
    std::uint64_t mask = candidates(text + pos) & first_bits(size - pos);
    std::size_t next = pos + 64;
    while (mask != 0) {
      const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(mask));
      mask &= mask - 1;
      std::size_t k = 0;
      while (k < set.count &&
             (at + set.sizes[k] > size || differ(text + at, set.padded[k].data(), set.sizes[k])))
        ++k;
      if (k == set.count) continue;
      // The line feed that ends the line comes at the match's last byte at
      // the soonest.
      const std::size_t last = at + set.sizes[k] - 1;
      const std::uint64_t ahead = line_feeds(text + last) & first_bits(size - last);
      if (ahead == 0) return {at, k, npos, npos};
      const std::size_t end = last + static_cast<std::size_t>(std::countr_zero(ahead)) + 1;
      std::size_t start = piece_from;
      if (at - piece_from >= 64) {
        const std::uint64_t behind = line_feeds(text + at - 64);
        if (behind == 0) return {at, k, npos, npos};
        start = at - static_cast<std::size_t>(std::countl_zero(behind));
      } else if (const std::uint64_t behind = line_feeds(text + piece_from) & first_bits(at - piece_from);
                 behind != 0) {
        start = piece_from + 64 - static_cast<std::size_t>(std::countl_zero(behind));
      }
      if (set.stop == PatternSet::Stop::kInAnyLine || text[end - 2] == ':') return {at, k, start, end};
      // No other match in this line can be in a header.
      next = piece_from = end;
      break;
    }
    pos = next;
  }
  return {npos, 0, npos, npos};
}

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_INTERNAL_H_
