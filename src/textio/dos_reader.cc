#include "textio/dos_reader.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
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

#ifndef __SSE2__
constexpr std::uint64_t kLowBits = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Marks the bytes of `word` that are zero; only marks above the lowest true
// one can be false, which is all that finding the first needs.
std::uint64_t zero_bytes(std::uint64_t word) { return (word - kLowBits) & ~word & kHighBits; }

std::uint64_t unclean_bytes(std::uint64_t word) {
  return (word & kHighBits) | zero_bytes(word) | zero_bytes(word ^ (kLowBits * kCarriageReturn)) |
         zero_bytes(word ^ (kLowBits * kEndOfText));
}
#endif

}  // namespace

std::size_t find_unclean(const char* text, std::size_t size) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i eot = _mm_set1_epi8(static_cast<char>(kEndOfText));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, zero), _mm_cmpeq_epi8(block, cr)),
                                _mm_cmpeq_epi8(block, eot));
    // The top bit of each byte is the sign bit that movemask gathers.
    int mask = _mm_movemask_epi8(_mm_or_si128(hits, block));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + i, 8);
      if (std::uint64_t marks = unclean_bytes(word); marks != 0)
        return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
#endif
  for (; i < size; ++i)
    if (is_unclean(static_cast<unsigned char>(text[i]))) return i;
  return size;
}

std::size_t piece_start(std::string_view text, std::size_t pos) {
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
      // Room for a carried-over partial piece and one whole read behind it.
      buffer_(new char[read_size_ + kMaxPiece]) {}

std::size_t DosReader::clean(char* text, std::size_t size) {
  // Clean runs between unclean bytes move down as blocks, so a CR LF log
  // costs a block move per line, not a test per byte.
  std::size_t out = find_unclean(text, size);
  std::size_t in = out;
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
  assert(end_ - begin_ < kMaxPiece);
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

std::optional<std::string_view> DosReader::read_line() {
  for (;;) {
    std::string_view text = window();
    std::size_t limit = std::min(text.size(), kMaxPiece);
    if (const void* lf = std::memchr(text.data(), '\n', limit)) {
      std::size_t length = static_cast<const char*>(lf) - text.data() + 1;
      consume(length);
      return text.substr(0, length);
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
