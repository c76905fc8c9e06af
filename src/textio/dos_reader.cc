#include "textio/dos_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "textio/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kEndOfText = 0x1A;  // Ctrl-Z

bool is_unclean(unsigned char byte) {
  return byte >= 0x80 || byte == kNul || byte == kCarriageReturn || byte == kEndOfText;
}

std::size_t find_unclean_bytewise(const char* text, std::size_t size, std::size_t from) {
  for (std::size_t i = from; i < size; ++i)
    if (is_unclean(static_cast<unsigned char>(text[i]))) return i;
  return size;
}

#ifdef __SSE2__
std::size_t find_unclean_sse2(const char* text, std::size_t size) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  const __m128i zero = _mm_setzero_si128();
  // Marks the unclean bytes of 16 with their top bit, which movemask gathers.
  auto marks = [&](std::size_t at) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, zero), _mm_cmpeq_epi8(block, cr)),
                                _mm_cmpeq_epi8(block, eot));
    return _mm_or_si128(hits, block);
  };
  std::size_t i = 0;
  // Clean text is the common case: test 64 bytes with one branch.
  for (; i + 64 <= size; i += 64) {
    __m128i any =
        _mm_or_si128(_mm_or_si128(marks(i), marks(i + 16)), _mm_or_si128(marks(i + 32), marks(i + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 16 <= size; i += 16) {
    int mask = _mm_movemask_epi8(marks(i));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
  return find_unclean_bytewise(text, size, i);
}
#endif

#if defined(LGSCAN_CPU_DISPATCH)
// The same test, 32 bytes at a time, for processors that have AVX2.
__attribute__((target("avx2"))) std::size_t find_unclean_avx2(const char* text, std::size_t size) {
  // Below 0x80 a byte is unclean when it equals the entry for its low four
  // bits (the others hold 0xFF, which no such byte equals). From 0x80 up the
  // shuffle gives 0, which matches nothing there, and the byte is marked by
  // its own top bit.
  const __m256i unclean_by_low_bits =
      _mm256_setr_epi8(kNul, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEndOfText, -1, -1, kCarriageReturn, -1, -1,
                       kNul, -1, -1, -1, -1, -1, -1, -1, -1, -1, kEndOfText, -1, -1, kCarriageReturn, -1, -1);
  auto marks = [&](std::size_t at) __attribute__((target("avx2"))) {
    __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at));
    __m256i hits = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(unclean_by_low_bits, block), block);
    return _mm256_or_si256(hits, block);
  };
  std::size_t i = 0;
  for (; i + 128 <= size; i += 128) {
    __m256i any = _mm256_or_si256(_mm256_or_si256(marks(i), marks(i + 32)),
                                  _mm256_or_si256(marks(i + 64), marks(i + 96)));
    if (_mm256_movemask_epi8(any) != 0) break;
  }
  for (; i + 32 <= size; i += 32) {
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(marks(i)));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  return i + find_unclean_sse2(text + i, size - i);
}

#endif

}  // namespace

std::size_t find_unclean_baseline(const char* text, std::size_t size) {
#ifdef __SSE2__
  return find_unclean_sse2(text, size);
#else
  return find_unclean_bytewise(text, size, 0);
#endif
}

std::size_t find_unclean(const char* text, std::size_t size) {
#if defined(LGSCAN_CPU_DISPATCH)
  if (kHaveAvx2) return find_unclean_avx2(text, size);
#endif
  return find_unclean_baseline(text, size);
}

namespace {

// Room after the buffer's end, so that a load that starts inside it stays
// inside the allocation: find_line_feed and read_while read up to 63 bytes
// past a window.
constexpr std::size_t kSlack = 64;

}  // namespace

std::size_t piece_start(std::string_view text, std::size_t pos) {
#ifdef __SSE2__
  // The line feed before a pattern in a header is most often among the 16
  // bytes in front of it: one load settles it without a call.
  if (pos >= 16) {
    __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos - 16));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(before, _mm_set1_epi8('\n'))));
    if (mask != 0) return pos - 16 + static_cast<std::size_t>(std::bit_width(mask));
  }
#endif
  std::size_t line_start = 0;
  if (pos > 0) {
    const void* lf = nullptr;
#if defined(__GLIBC__)
    lf = memrchr(text.data(), '\n', pos);
#else
    std::string_view before = text.substr(0, pos);
    if (std::size_t at = before.rfind('\n'); at != std::string_view::npos) lf = text.data() + at;
#endif
    if (lf != nullptr) line_start = static_cast<const char*>(lf) - text.data() + 1;
  }
  return line_start + (pos - line_start) / kMaxPiece * kMaxPiece;
}

DosReader::DosReader(ByteSource& source, std::size_t read_size)
    : source_(source),
      read_size_(std::max<std::size_t>(read_size, 1)),
      // Room for the carried-over text and one whole read behind it.
      capacity_(read_size_ + kMaxCarry),
      // Zeroed, so that loads past the text never see undefined bytes.
      buffer_(new char[capacity_ + kSlack]()) {}

namespace {

#if defined(LGSCAN_CPU_DISPATCH)
// For each mask of 8 bits, the shuffle that gathers the bytes whose bit is
// set to the front, in order, and how many they are.
struct LeftPack {
  std::array<std::array<std::uint8_t, 16>, 256> shuffle{};
  std::array<std::uint8_t, 256> count{};
};

constexpr LeftPack kLeftPack = [] {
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

// Cleans text[in, size) into text[out, ...) sixteen bytes at a time, each half
// packed by one shuffle, and stops before a block that holds the end of the
// text or when fewer than 16 bytes are left. `out` never passes `in`, and a
// store never reaches past the block just loaded.
__attribute__((target("ssse3"))) void clean_blocks(char* text, std::size_t size, std::size_t& in_pos,
                                                   std::size_t& out_pos) {
  const __m128i low_bits = _mm_set1_epi8(0x7F);
  const __m128i nul = _mm_setzero_si128();
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  auto pack = [&](__m128i bytes, unsigned mask, std::size_t out) __attribute__((target("ssse3"))) {
    __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLeftPack.shuffle[mask].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(text + out), _mm_shuffle_epi8(bytes, order));
    return out + kLeftPack.count[mask];
  };
  std::size_t in = in_pos;
  std::size_t out = out_pos;
  for (; in + 16 <= size; in += 16) {
    __m128i block = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + in)), low_bits);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, eot)) != 0) break;
    __m128i dropped = _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, cr));
    unsigned kept = ~static_cast<unsigned>(_mm_movemask_epi8(dropped));
    if ((kept & 0xFFFF) == 0xFFFF) {  // Nothing dropped: the block moves down whole.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(text + out), block);
      out += 16;
      continue;
    }
    out = pack(block, kept & 0xFF, out);
    out = pack(_mm_srli_si128(block, 8), (kept >> 8) & 0xFF, out);
  }
  in_pos = in;
  out_pos = out;
}
#endif

}  // namespace

std::size_t DosReader::clean(char* text, std::size_t size) {
  std::size_t out = find_unclean(text, size);
  std::size_t in = out;
#if defined(LGSCAN_CPU_DISPATCH)
  // A CR LF log has an unclean byte in every line: pack whole blocks.
  if (kHaveSsse3) clean_blocks(text, size, in, out);
#endif
  // What is left, or all of it without the shuffle: clean runs between
  // unclean bytes move down as blocks.
  while (in < size) {
    unsigned char byte = static_cast<unsigned char>(text[in++]) & 0x7F;
    if (byte == kEndOfText) {
      ended_ = true;
      break;
    }
    if (byte != kNul && byte != kCarriageReturn) text[out++] = static_cast<char>(byte);
    std::size_t run = find_unclean(text + in, size - in);
    std::memmove(text + out, text + in, run);
    out += run;
    in += run;
  }
  return out;
}

bool DosReader::fill() {
  assert(end_ - begin_ <= kMaxCarry);
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (!ended_) {
    std::size_t got = source_.read(buffer_.get() + end_, read_size_, error_);
    if (got == 0) {
      ended_ = true;
      break;
    }
    std::size_t kept = clean(buffer_.get() + end_, got);
    end_ += kept;
    if (kept > 0) return true;
  }
  return false;
}

std::optional<std::string_view> DosReader::read_line_across_fill() {
  for (;;) {
    std::string_view text = window();
    std::size_t limit = std::min(text.size(), kMaxPiece);
    if (std::size_t lf = find_line_feed(text.data(), limit); lf < limit) {
      consume(lf + 1);
      return text.substr(0, lf + 1);
    }
    if (limit == kMaxPiece) {
      consume(kMaxPiece);
      return text.substr(0, kMaxPiece);
    }
    if (!fill()) break;
  }
  std::string_view rest = window();
  if (rest.empty()) return std::nullopt;
  consume(rest.size());
  return rest;
}

}  // namespace textio
