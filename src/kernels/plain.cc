// The plain kernels: a word at a time, on any processor and byte order.
// They are the reference that the vector kernels are tested against, and
// what runs where there is no vector level (32-bit ARM, s390x).
#include <algorithm>
#include <cstring>

#include "kernels/body_copy.h"
#include "kernels/cr_insertion.h"
#include "kernels/header_search.h"
#include "kernels/internal.h"
#include "kernels/words.h"

namespace kernels {

namespace {

constexpr std::size_t kWord = sizeof(Word);
constexpr Word kTopBits = repeat(0x80);
constexpr Word kLowBits = repeat(0x7F);

// The word as the text rule reads it: in 7-bit text with its top bits
// cleared.
template <bool kKeepTopBit>
constexpr Word as_read(Word w) {
  return kKeepTopBit ? w : w & kLowBits;
}

// 0x80 in each byte of `w` that reading drops or stops at, as it stands:
// NUL, CR and Ctrl-Z, exactly.
constexpr Word dropped_or_ending_bytes(Word w) {
  return zero_bytes(w) | zero_bytes(w ^ repeat(kCarriageReturn)) | zero_bytes(w ^ repeat(kEndOfText));
}

// The top bits of `w`, which mark its bytes unclean in 7-bit text.
template <bool kKeepTopBit>
constexpr Word unclean_top_bits(Word w) {
  return kKeepTopBit ? Word{0} : w & kTopBits;
}

// 0x80 in each byte of `w` that is not clean text, exactly.
template <bool kKeepTopBit>
constexpr Word unclean_bytes(Word w) {
  return unclean_top_bits<kKeepTopBit>(w) | dropped_or_ending_bytes(w);
}

// Nonzero when some byte of `w` is not clean text: cheaper than
// unclean_bytes, for the loop over clean text.
template <bool kKeepTopBit>
constexpr Word any_unclean(Word w) {
  return unclean_top_bits<kKeepTopBit>(w) | has_zero_byte(w) | has_zero_byte(w ^ repeat(kCarriageReturn)) |
         has_zero_byte(w ^ repeat(kEndOfText));
}

constexpr Word line_feed_bytes(Word w) { return zero_bytes(w ^ repeat('\n')); }

// A word with nothing to drop is stored whole, as read; any other goes a
// byte at a time.
template <bool kKeepTopBit>
std::size_t clean_copy_plain(const char* text, std::size_t size, char* out, bool& ended) {
  std::size_t in = 0, kept = 0;
  for (; in + kWord <= size; in += kWord) {
    const Word w = as_read<kKeepTopBit>(load_le(text + in));
    if (dropped_or_ending_bytes(w) == 0) {
      store_le(out + kept, w);
      kept += kWord;
      continue;
    }
    if (w == 0) continue;  // All NUL bytes.
    kept += detail::clean_copy_bytewise<kKeepTopBit>(text + in, kWord, out + kept, ended);
    if (ended) return kept;
  }
  return kept + detail::clean_copy_bytewise<kKeepTopBit>(text + in, size - in, out + kept, ended);
}

// A word's CRs as line feeds: CR ^ LF flips the same bits in each.
constexpr Word crs_as_line_feeds(Word w) {
  return w ^ ((zero_bytes(w ^ repeat(kCarriageReturn)) >> 7) * static_cast<Word>(kCarriageReturn ^ '\n'));
}

std::size_t expand_line_feeds_plain(const char* text, std::size_t size, PaddedOutput room) {
  char* const out = room.data();
  return detail::expand_by_stores<kWord, 8>(
      text, size, out, [&](std::size_t in) { return line_feed_bytes(load_le(text + in)) >> 7; },
      [&](std::size_t from, std::size_t to) { std::memcpy(out + to, text + from, kWord); });
}

BodyStop copy_body_plain(PaddedText text, HeaderShape shape, bool crs, PaddedOutput room) {
  char* const out = room.data();
  auto masks = [](const char* p) {
    detail::BodyMasks m{};
    for (std::size_t k = 0; k < 64; k += kWord) {
      const Word word = load_le(p + k);
      m.line_feed |= std::uint64_t{gather_marks(line_feed_bytes(word))} << k;
      m.colon |= std::uint64_t{gather_marks(zero_bytes(word ^ repeat(':')))} << k;
      m.arrow |= std::uint64_t{gather_marks(zero_bytes(word ^ repeat('>')))} << k;
    }
    return m;
  };
  return detail::dispatch_body_copy(shape, crs, [&](auto one_line, auto with_crs) {
    return detail::copy_body_by_64<decltype(one_line)::value, decltype(with_crs)::value>(text, out, masks);
  });
}

std::uint64_t line_feed_bits_raw(const char* text) {
  std::uint64_t mask = 0;
  for (std::size_t k = 0; k < 64; k += kWord)
    mask |= std::uint64_t{gather_marks(line_feed_bytes(load_le(text + k)))} << k;
  return mask;
}

std::uint64_t line_feed_bits_plain(PaddedText text) {
  return line_feed_bits_raw(text.data()) & detail::first_bits(text.size());
}

// A word at a time, where a 64-byte mask would cost eight words before the
// first test.
std::size_t find_line_feed_plain(PaddedText text) {
  for (std::size_t i = 0; i < text.size(); i += kWord)
    if (Word marks = line_feed_bytes(load_le(text.data() + i)); marks != 0)
      return std::min(text.size(), i + first_marked(marks));
  return text.size();
}

std::size_t find_last_line_feed_plain(const char* text, std::size_t size) {
  std::size_t i = size;
  for (; i >= kWord; i -= kWord)
    if (Word marks = line_feed_bytes(load_le(text + i - kWord)); marks != 0)
      return i - kWord + last_marked(marks);
  while (i > 0)
    if (text[--i] == '\n') return i;
  return std::string_view::npos;
}

// The bits of the 32-bit word at `at` that hold bytes of a text of `size`.
constexpr std::uint32_t word_mask(std::size_t size, std::size_t at) {
  return size >= at + 4 ? ~std::uint32_t{0} : size <= at ? 0 : (std::uint32_t{1} << (8 * (size - at))) - 1;
}

std::uint64_t nh_plain(const char* text, std::size_t size) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < 16; i += 2) {
    const std::uint32_t a = (load32(text + 4 * i) & word_mask(size, 4 * i)) + kNhKeys[i];
    const std::uint32_t b = (load32(text + 4 * i + 4) & word_mask(size, 4 * i + 4)) + kNhKeys[i + 1];
    sum += std::uint64_t{a} * b;
  }
  return sum;
}

void hash_lines_plain(const PaddedText* lines, std::size_t count, std::uint64_t* hashes) {
  detail::hash_lines_by_blocks(lines, count, hashes, nh_plain);
}

// Whether the first n bytes, at most 64, at p and q differ.
bool differ_plain(const char* p, const char* q, std::size_t n) {
  std::uint32_t differ = 0;
  for (std::size_t at = 0; at < 64; at += 4) differ |= (load32(p + at) ^ load32(q + at)) & word_mask(n, at);
  return differ != 0;
}

bool same_line_plain(PaddedText a, PaddedText b) { return detail::same_line_by_64(a, b, differ_plain); }

// A candidate holds a pattern's first byte and, where that pattern would
// end, its last byte: rare outside real matches, for patterns that hold a
// callsign and a '>'.
HeaderStop find_header_plain(const PatternSet& set, PaddedText window, std::size_t piece_from,
                             std::size_t from) {
  return detail::dispatch_on_pattern_count(set, [&](auto count) {
    constexpr std::size_t kCount = decltype(count)::value;
    Word firsts[kCount], lasts[kCount];
    std::size_t ends[kCount];
    for (std::size_t k = 0; k < kCount; ++k) {
      const unsigned char first = static_cast<unsigned char>(set.padded[k][0]);
      const unsigned char last = static_cast<unsigned char>(set.padded[k][set.sizes[k] - 1]);
      firsts[k] = repeat(first);
      lasts[k] = repeat(last);
      ends[k] = set.sizes[k] - 1;
    }
    auto candidates = [&](const char* p) {
      std::uint64_t mask = 0;
      for (std::size_t at = 0; at < 64; at += kWord) {
        Word hits = 0;
        for (std::size_t k = 0; k < kCount; ++k)
          hits |= zero_bytes(load_le(p + at) ^ firsts[k]) & zero_bytes(load_le(p + at + ends[k]) ^ lasts[k]);
        mask |= std::uint64_t{gather_marks(hits)} << at;
      }
      return mask;
    };
    return detail::find_header_by_blocks<kCount>(set, window, piece_from, from, candidates, line_feed_bits_raw,
                                         differ_plain);
  });
}

}  // namespace

namespace detail {

template <bool kKeepTopBit>
std::size_t find_unclean_plain(const char* text, std::size_t size) {
  std::size_t i = 0;
  // Clean text is the common case: four words to a branch.
  for (; i + 4 * kWord <= size; i += 4 * kWord) {
    Word any = any_unclean<kKeepTopBit>(load_le(text + i)) |
               any_unclean<kKeepTopBit>(load_le(text + i + kWord)) |
               any_unclean<kKeepTopBit>(load_le(text + i + 2 * kWord)) |
               any_unclean<kKeepTopBit>(load_le(text + i + 3 * kWord));
    if (any != 0) break;
  }
  for (; i + kWord <= size; i += kWord)
    if (Word marks = unclean_bytes<kKeepTopBit>(load_le(text + i)); marks != 0)
      return i + first_marked(marks);
  for (; i < size; ++i)
    if (is_unclean<kKeepTopBit>(static_cast<unsigned char>(text[i]))) return i;
  return size;
}

template <bool kKeepTopBit>
std::size_t clean_copy_bytewise(const char* text, std::size_t size, char* out, bool& ended) {
  std::size_t kept = 0;
  for (std::size_t in = 0; in < size; ++in) {
    const unsigned char raw = static_cast<unsigned char>(text[in]);
    const unsigned char byte = kKeepTopBit ? raw : raw & 0x7F;
    if (byte == kEndOfText) {
      ended = true;
      break;
    }
    if (byte != kNul && byte != kCarriageReturn) out[kept++] = static_cast<char>(byte);
  }
  return kept;
}

template <bool kKeepTopBit>
CrStop end_lines_at_crs_plain(char* text, std::size_t size) {
  auto fits = [](const char* p) {
    Word any = 0;
    for (std::size_t k = 0; k < 64; k += kWord) {
      const Word w = load_le(p + k);
      any |= unclean_top_bits<kKeepTopBit>(w) | has_zero_byte(w) | has_zero_byte(w ^ repeat('\n')) |
             has_zero_byte(w ^ repeat(kEndOfText));
    }
    return any == 0;
  };
  auto convert = [](char* p) {
    for (std::size_t k = 0; k < 64; k += kWord) store_le(p + k, crs_as_line_feeds(load_le(p + k)));
  };
  auto masks = [](const char* p) {
    CrMasks m{};
    for (std::size_t k = 0; k < 64; k += kWord) {
      const Word raw = load_le(p + k);
      const Word w = as_read<kKeepTopBit>(raw);
      m.cr |= std::uint64_t{gather_marks(zero_bytes(w ^ repeat(kCarriageReturn)))} << k;
      m.line_feed |= std::uint64_t{gather_marks(line_feed_bytes(w))} << k;
      m.nul |= std::uint64_t{gather_marks(zero_bytes(w))} << k;
      m.end_of_text |= std::uint64_t{gather_marks(zero_bytes(w ^ repeat(kEndOfText)))} << k;
      m.top |= std::uint64_t{gather_marks(unclean_top_bits<kKeepTopBit>(raw))} << k;
    }
    return m;
  };
  return end_lines_at_crs_by_64<kKeepTopBit>(text, size, fits, convert, masks);
}

// The vector levels' files fall back on these for what is too short for a
// block.
template std::size_t find_unclean_plain<false>(const char*, std::size_t);
template std::size_t find_unclean_plain<true>(const char*, std::size_t);
template std::size_t clean_copy_bytewise<false>(const char*, std::size_t, char*, bool&);
template std::size_t clean_copy_bytewise<true>(const char*, std::size_t, char*, bool&);
template CrStop end_lines_at_crs_plain<false>(char*, std::size_t);
template CrStop end_lines_at_crs_plain<true>(char*, std::size_t);

std::size_t expand_line_feeds_bytewise(const char* text, std::size_t size, char* out) {
  std::size_t written = 0;
  for (std::size_t in = 0; in < size; ++in) {
    if (text[in] == '\n') out[written++] = '\r';
    out[written++] = text[in];
  }
  return written;
}

const Table kPlainTable = {
    .level = Level::kPlain,
    .seven_bit = {find_unclean_plain<false>, clean_copy_entry<clean_copy_plain<false>>,
                  end_lines_at_crs_plain<false>},
    .eight_bit = {find_unclean_plain<true>, clean_copy_entry<clean_copy_plain<true>>,
                  end_lines_at_crs_plain<true>},
    .expand_line_feeds = expand_line_feeds_plain,
    .copy_body = copy_body_plain,
    .line_feed_bits = line_feed_bits_plain,
    .find_line_feed = find_line_feed_plain,
    .find_last_line_feed = find_last_line_feed_plain,
    .find_header = find_header_plain,
    .hash_lines = hash_lines_plain,
    .same_line = same_line_plain,
};

}  // namespace detail

}  // namespace kernels
