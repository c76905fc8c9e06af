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
#define LGSCAN_APART __attribute__((noinline))
#else
#define LGSCAN_SKELETON inline
#define LGSCAN_APART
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

// A word at a time, for the levels that have no form of their own.
template <bool kKeepTopBit>
CrStop end_lines_at_crs_plain(char* text, std::size_t size);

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

// A bit for each byte of a block of 64 that is, as read, a CR, a line feed,
// a NUL, a Ctrl-Z, or (in 7-bit text) a byte with the top bit set.
struct CrMasks {
  std::uint64_t cr, line_feed, nul, end_of_text, top;
};

// end_lines_at_crs of every level. `fits(p)` tells whether the 64 bytes at
// p hold no line feed, NUL or Ctrl-Z, nor in 7-bit text a byte with the top
// bit set: in CR-only text most blocks do, and each of their CRs but the
// last is a line end. `convert(p)` writes a line feed over every CR of such
// a block, once the block after it fits too, which settles its last CR.
// Any other block is judged from `masks(p)`, its CRs marked one by one; the
// last bytes a byte at a time.
template <bool kKeepTopBit, typename Fits, typename Convert, typename Masks>
LGSCAN_SKELETON CrStop end_lines_at_crs_by_64(char* text, std::size_t size, Fits&& fits, Convert&& convert,
                                              Masks&& masks) {
  auto as_read = [](char byte) {
    const unsigned char raw = static_cast<unsigned char>(byte);
    return kKeepTopBit ? raw : static_cast<unsigned char>(raw & 0x7F);
  };
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t unclean = kNone;
  // About the byte before the block, as read: whether it is a line feed,
  // and whether a CR beside it stops the kernel (a NUL, or no byte at all).
  bool after_line_feed = false;
  bool after_stop = true;
  std::size_t i = 0;
  for (; i + 64 < size; i += 64) {
    if (!after_line_feed && !after_stop && fits(text + i))
      for (; i + 128 < size && fits(text + i + 64); i += 64) convert(text + i);
    const unsigned char next = as_read(text[i + 64]);
    const CrMasks m = masks(text + i);
    const std::uint64_t line_feed_beside = m.line_feed << 1 | std::uint64_t{after_line_feed} |
                                           m.line_feed >> 1 | std::uint64_t{next == '\n'} << 63;
    const std::uint64_t nul_beside =
        m.nul << 1 | std::uint64_t{after_stop} | m.nul >> 1 | std::uint64_t{next == kNul} << 63;
    const std::uint64_t stops = m.nul | m.end_of_text | (m.cr & nul_beside);
    const std::uint64_t before_stop = (stops & (~stops + 1)) - 1;  // All ones when there is no stop.
    const std::uint64_t lone = m.cr & ~line_feed_beside & before_stop;
    const std::uint64_t left = (m.cr | m.top) & ~lone & before_stop;
    if (left != 0 && unclean == kNone) unclean = i + static_cast<std::size_t>(std::countr_zero(left));
    for (std::uint64_t marks = lone; marks != 0; marks &= marks - 1)
      text[i + static_cast<std::size_t>(std::countr_zero(marks))] = '\n';
    if (stops != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(stops));
      const bool line_feed_before = at == 0 ? after_line_feed : ((m.line_feed >> (at - 1)) & 1) != 0;
      return {i + at, unclean == kNone ? i + at : unclean, line_feed_before};
    }
    after_line_feed = (m.line_feed >> 63) != 0;
    after_stop = false;  // The block has no NUL.
  }
  for (; i < size; ++i) {
    const unsigned char raw = static_cast<unsigned char>(text[i]);
    const unsigned char byte = as_read(text[i]);
    const bool cr = byte == kCarriageReturn;
    const unsigned char next =
        i + 1 < size ? as_read(text[i + 1]) : kNul;  // The end stops a CR as a NUL does.
    if (byte == kNul || byte == kEndOfText || (cr && (after_stop || next == kNul)))
      return {i, unclean == kNone ? i : unclean, after_line_feed};
    const bool lone = cr && !after_line_feed && next != '\n';
    if (lone) text[i] = '\n';
    if (!lone && (cr || (!kKeepTopBit && raw >= 0x80)) && unclean == kNone) unclean = i;
    after_line_feed = byte == '\n';
    after_stop = false;
  }
  return {size, unclean == kNone ? size : unclean, after_line_feed};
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

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_INTERNAL_H_
