// The kernels: the few loops that look at every byte of the input. Each has
// a plain form that works a word at a time on any processor and any byte
// order, and vector forms for the processors that lgscan runs on. One table
// of them, the best that the processor has, is chosen once at start-up (the
// plain one serves before that); the tests can choose another, so that every
// form is tried on whole inputs.
#ifndef LGSCAN_KERNELS_KERNELS_H_
#define LGSCAN_KERNELS_KERNELS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/padded.h"

namespace kernels {

enum class Level { kPlain, kSse2, kAvx2, kAvx512, kNeon };

// The bytes that reading DOS text drops or stops at, once the top bit of
// every byte is cleared.
inline constexpr unsigned char kNul = 0x00;
inline constexpr unsigned char kCarriageReturn = 0x0D;
inline constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z

struct Match {
  std::size_t at;       // npos when nothing was found.
  std::size_t length;   // The length of the pattern found there,
  std::size_t pattern;  // and its place among the patterns.
};

// One or two patterns, none of them empty, made ready once for the many
// searches of a scan.
struct PatternSet {
  explicit PatternSet(std::span<const std::string_view> patterns);

  std::array<std::string_view, 2> patterns{};
  std::size_t count;
  std::size_t longest = 0;
  // Each pattern's first 16 bytes, and a bit for each of them that it has:
  // a candidate is then checked with one compare.
  alignas(16) std::array<std::array<char, 16>, 2> heads{};
  std::array<unsigned, 2> head_bits{};
};

struct Table {
  Level level;

  // The position of the first byte of text[0, size) that is not clean text
  // (top bit set, NUL, CR or Ctrl-Z), or `size`.
  std::size_t (*find_unclean)(const char* text, std::size_t size);

  // Copies text[0, size) to `out` cleaned: every top bit cleared, NUL and
  // CR dropped; it stops at a Ctrl-Z, setting `ended`. Returns how many
  // bytes it wrote. `out` does not overlap the text and has room for `size`
  // bytes.
  std::size_t (*clean_copy)(const char* text, std::size_t size, PaddedRoom out, bool& ended);

  // Copies text[0, size) to `out` with a CR before every line feed, and
  // returns how many bytes it wrote. The text needs no slack; `out` has
  // room for twice `size` bytes.
  std::size_t (*expand_line_feeds)(const char* text, std::size_t size, PaddedRoom out);

  // A bit for each line feed among the first 64 bytes of `text`, or all of
  // it where it is shorter, the first byte in the lowest bit.
  std::uint64_t (*line_feeds_of_64)(PaddedText text);

  // The position of the first line feed in `text`, or its size.
  std::size_t (*find_line_feed)(PaddedText text);

  // The position of the last line feed in text[0, size), or npos.
  std::size_t (*find_last_line_feed)(const char* text, std::size_t size);

  // The first position at or after `from` where one of the patterns begins
  // in `text`; where two begin there, the first of them.
  Match (*find_pattern)(const PatternSet& set, std::string_view text, std::size_t from);

  // Whether a[0, size) and b[0, size) hold the same bytes; size is at most
  // 255, and neither text needs slack.
  bool (*same_short_text)(const char* a, const char* b, std::size_t size);

  // The hash of each line (kernels/line_hash.h): of lines[i] into hashes[i].
  void (*hash_lines)(const PaddedText* lines, std::size_t count, std::uint64_t* hashes);

  // Whether two lines of the same size hold the same bytes: up to 64 bytes
  // with one masked compare.
  bool (*same_line)(PaddedText a, PaddedText b);
};

namespace detail {
extern const Table* active;
}  // namespace detail

// The table in use.
inline const Table& active() { return *detail::active; }

// The levels that this processor has, plainest first; the last is the one
// chosen at start-up.
std::span<const Level> levels();

// Makes `level` the one in use; false, and no change, when the processor
// does not have it.
bool use(Level level);

std::string_view name(Level level);

// Asks for the memory at `address` to be brought near, where the compiler
// can ask; a hint only.
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#endif
}

}  // namespace kernels

#endif  // LGSCAN_KERNELS_KERNELS_H_
