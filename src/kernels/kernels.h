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
#include <vector>

#include "kernels/padded.h"

namespace kernels {

enum class Level { kPlain, kSse2, kAvx2, kAvx512, kNeon };

// The bytes that reading DOS text drops or stops at: in 7-bit text once the
// top bit of every byte is cleared, in 8-bit text exactly these bytes.
inline constexpr unsigned char kNul = 0x00;
inline constexpr unsigned char kCarriageReturn = 0x0D;
inline constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z

// The most characters a line piece holds (textio/pieces.h has the rule).
inline constexpr std::size_t kMaxPiece = 255;

// The two shapes of header that end a message's body: on its own line, a
// piece that ends in ':' and a line feed with a '>' before them; or, with
// --one-line, a piece that holds a '>' and after it a ':'.
enum class HeaderShape { kOwnLine, kOneLine };

// One to eight patterns, each of 1 to 64 bytes, each holding no line feed
// but as its last byte, and a '>' where the search stops in headers alone,
// made ready once for the many searches of a scan. (The search finds a
// match's line from the match's last byte on.)
struct PatternSet {
  static constexpr std::size_t kLongest = 64;
  static constexpr std::size_t kMost = 8;

  // Where the header search stops: at a match in a header that ends in ':'
  // and a line feed, or at a match in any line, for the caller to judge by
  // a header rule of its own.
  enum class Stop { kInHeaders, kInAnyLine };

  explicit PatternSet(std::span<const std::string_view> patterns, Stop stop = Stop::kInHeaders);

  Stop stop;
  std::size_t count;
  // The searches are compiled for 1, 2, 4 or 8 patterns: the slots after
  // the last pattern, up to the next of those counts, hold it again, which
  // finds no other candidate.
  std::array<std::size_t, kMost> sizes{};
  // Each pattern and zeros after it, so that a candidate is checked with
  // one masked compare of 64 bytes.
  alignas(64) std::array<std::array<char, kLongest>, kMost> padded{};

  // For the searches of four and eight, a filter whose cost does not grow
  // with the count: the bytes at 0 and at `probe` (the fourth byte, or the
  // shortest pattern's last) are looked up by their low and their high four
  // bits in tables that have a bit for each slot whose pattern holds such a
  // byte there. A position is a candidate where one slot's bit is in all
  // four entries, so that both bytes are that pattern's.
  std::size_t probe = 0;
  // Whether every pattern begins with the same byte, as a list of
  // receivers' ">CALL" do: the filter then compares the byte at 0 instead.
  bool shared_start = true;
  enum Nibbles { kLowAtStart, kHighAtStart, kLowAtProbe, kHighAtProbe };
  alignas(16) std::array<std::array<std::uint8_t, 16>, 4> slots_by_nibble{};
};

// Where find_header stopped.
struct HeaderStop {
  std::size_t at;       // Where a pattern begins; npos when no header holds one.
  std::size_t pattern;  // Which of the patterns begins there.
  // The piece that holds it, a header; both npos when the kernel could not
  // see the whole line, which is longer than 64 bytes on one side.
  std::size_t start;
  std::size_t end;
};

// Where end_lines_at_crs stopped.
struct CrStop {
  // The first byte that it cannot judge alone: a NUL, a Ctrl-Z, or a CR
  // beside a NUL or at either end of the text; or the text's size.
  std::size_t at;
  // The first byte before `at` that is still not clean text, or `at`.
  std::size_t unclean;
  // Whether the byte before `at`, as read, was a line feed (false at 0).
  bool after_line_feed;
};

// Where copy_body stopped: in the text, and in the output.
struct BodyStop {
  std::size_t in;
  std::size_t out;
};

// The kernels that follow the text rule: 7-bit text, every top bit
// cleared first, or 8-bit text, every byte kept as it is.
struct Cleaning {
  // The position of the first byte of text[0, size) that is not clean text
  // (NUL, CR or Ctrl-Z, and in 7-bit text any byte with the top bit set),
  // or `size`.
  std::size_t (*find_unclean)(const char* text, std::size_t size);

  // Copies the text to `out` cleaned: in 7-bit text every top bit cleared
  // first; NUL and CR dropped; it stops at a Ctrl-Z, setting `ended`.
  // Returns how many bytes it wrote. `out` does not overlap the text and has
  // room for as many bytes as the text has; the kernels read past the one
  // and write past the other.
  std::size_t (*clean_copy)(PaddedText text, PaddedOutput out, bool& ended);

  // Where CRs end lines: writes a line feed over each CR that stands
  // between two bytes that, as read, are neither line feed nor NUL, up to
  // where it stops. The CRs beside a line feed are left to be dropped. Each
  // CR is judged on the text as it was, and no byte past `size` is read.
  CrStop (*end_lines_at_crs)(char* text, std::size_t size);
};

struct Table {
  Level level;

  Cleaning seven_bit;
  Cleaning eight_bit;

  // Copies text[0, size) to `out` with a CR before every line feed, and
  // returns how many bytes it wrote. The text needs no slack; `out` has
  // room for twice `size` bytes.
  std::size_t (*expand_line_feeds)(const char* text, std::size_t size, PaddedOutput out);

  // Copies the pieces of `text`, which begins and ends where pieces do, to
  // `out`, with a CR before every line feed where `crs`, up to the first
  // piece that is a header of `shape`: returns where that piece begins (or
  // the text's size) and how many bytes it wrote. `out` has room for twice
  // the text's size and 64 bytes more.
  BodyStop (*copy_body)(PaddedText text, HeaderShape shape, bool crs, PaddedOutput out);

  // A bit for each line feed among the first 64 bytes of `text`, or all of
  // it where it is shorter, the first byte in the lowest bit.
  std::uint64_t (*line_feed_bits)(PaddedText text);

  // The position of the first line feed in `text`, or its size.
  std::size_t (*find_line_feed)(PaddedText text);

  // The position of the last line feed in text[0, size), or npos.
  std::size_t (*find_last_line_feed)(const char* text, std::size_t size);

  // The first position at or after `from` where one of the patterns begins,
  // wholly inside a line piece of `window` that is a header (it ends in ':'
  // and a line feed; the pattern's '>' stands before them), with that piece;
  // where two begin there, the first of them. Or the first such position in
  // a line that it cannot see whole, without the piece, for the caller to
  // judge. `piece_from`, at or before `from`, is where a piece begins.
  // Matches in other lines are passed over without a stop, unless the set
  // stops in any line.
  HeaderStop (*find_header)(const PatternSet& set, PaddedText window, std::size_t piece_from,
                            std::size_t from);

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

// What the choice of a level asks of a processor and its target.
struct Features {
  bool sse2 = false;
  bool avx2 = false;
  bool popcnt = false;
  bool avx512f = false;
  bool avx512bw = false;
  bool avx512vbmi2 = false;
  bool neon = false;
  // On Windows GCC does not keep the stack aligned to 32 bytes, and a
  // spilled AVX register can fault: there AVX is not used.
  bool windows = false;
};

// The levels that a processor with `features` has, plainest first: what
// levels() is made of, from the features of this processor and target.
std::vector<Level> levels_for(const Features& features);

// The words that an x86-64 processor tells its features in, as read.
struct CpuidWords {
  std::uint32_t leaf1_ecx = 0;  // CPUID leaf 1
  std::uint32_t leaf1_edx = 0;
  std::uint32_t leaf7_ebx = 0;  // CPUID leaf 7, sub-leaf 0; 0 where the processor has no leaf 7
  std::uint32_t leaf7_ecx = 0;
  // XCR0, the register states that the system saves, from XGETBV; 0 where
  // leaf 1 does not set OSXSAVE, for XGETBV faults there.
  std::uint64_t xcr0 = 0;
};

// The x86 features that those words show. AVX2 and AVX-512 count only where
// the system saves their registers (XCR0): else their first use faults.
Features features_from_cpuid(const CpuidWords& words);

// The features that an arm64 Linux system's capability word (AT_HWCAP)
// shows: NEON where it has Advanced SIMD.
Features features_from_hwcap(std::uint64_t hwcap);

// Makes `level` the one in use; false, and no change, when the processor
// does not have it.
bool use(Level level);

std::string_view name(Level level);

// Asks for the memory at `address` to be brought into the second-level
// cache, where the compiler can ask; a hint only. The first level can wait
// for few lines at once, and a burst of requests for it stalls.
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, 0, 2);
#endif
}

}  // namespace kernels

#endif  // LGSCAN_KERNELS_KERNELS_H_
