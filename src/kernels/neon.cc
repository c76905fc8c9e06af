// The arm64 kernels, on NEON, which every arm64 processor has. NEON has no
// instruction that gathers a bit from each byte, so a block of compare
// results becomes a mask by narrowing (four bits per byte) or by adding up
// weighted bytes (one bit per byte).
#include "kernels/body_copy.h"
#include "kernels/cr_insertion.h"
#include "kernels/header_search.h"
#include "kernels/internal.h"

#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

#include <arm_neon.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace kernels {

namespace {

uint8x16_t load16(const char* p) { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(p)); }

// Four bits for each byte of a compare result (0x00 or 0xFF), the first
// byte in the lowest four.
std::uint64_t nibbles(uint8x16_t bytes) {
  return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(bytes), 4)), 0);
}

bool any(uint8x16_t bytes) { return vmaxvq_u8(bytes) != 0; }

// In 7-bit text a byte with the top bit set is unclean too.
template <bool kKeepTopBit>
std::size_t find_unclean_neon(const char* text, std::size_t size) {
  const uint8x16_t cr = vdupq_n_u8(kCarriageReturn);
  const uint8x16_t eot = vdupq_n_u8(kEndOfText);
  const uint8x16_t top = vdupq_n_u8(0x80);
  auto marks = [&](std::size_t at) {
    uint8x16_t block = load16(text + at);
    uint8x16_t hits = vorrq_u8(vorrq_u8(vceqzq_u8(block), vceqq_u8(block, cr)), vceqq_u8(block, eot));
    return kKeepTopBit ? hits : vorrq_u8(hits, vcgeq_u8(block, top));
  };
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64)
    if (any(vorrq_u8(vorrq_u8(marks(i), marks(i + 16)), vorrq_u8(marks(i + 32), marks(i + 48))))) break;
  for (; i + 16 <= size; i += 16)
    if (std::uint64_t mask = nibbles(marks(i)); mask != 0) return i + std::countr_zero(mask) / 4;
  return i + detail::find_unclean_plain<kKeepTopBit>(text + i, size - i);
}

// The bits of each byte's position in its half, for one_bit_per_byte.
uint8x16_t bit_weights() {
  static constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  return vld1q_u8(kWeights);
}

// A bit for each byte of a compare result, the first byte in the lowest bit.
unsigned one_bit_per_byte(uint8x16_t bytes) {
  uint8x16_t weighted = vandq_u8(bytes, bit_weights());
  return vaddv_u8(vget_low_u8(weighted)) | unsigned{vaddv_u8(vget_high_u8(weighted))} << 8;
}

// As on x86: each block of 16 is stored as read (in 7-bit text, its top
// bits cleared), and where it has bytes to drop, each run between them is
// stored on its own, right behind the run before.
template <bool kKeepTopBit>
std::size_t clean_copy_neon(const char* text, std::size_t size, char* out, bool& ended) {
  const uint8x16_t cr = vdupq_n_u8(kCarriageReturn);
  const uint8x16_t eot = vdupq_n_u8(kEndOfText);
  auto as_read = [](uint8x16_t block) { return kKeepTopBit ? block : vandq_u8(block, vdupq_n_u8(0x7F)); };
  auto store = [&](std::size_t from, std::size_t to) {
    vst1q_u8(reinterpret_cast<std::uint8_t*>(out + to), as_read(load16(text + from)));
  };
  std::size_t in = 0, kept = 0;
  for (; in + 16 <= size; in += 16) {
    uint8x16_t block = as_read(load16(text + in));
    uint8x16_t dropped = vorrq_u8(vceqzq_u8(block), vceqq_u8(block, cr));
    uint8x16_t stops = vceqq_u8(block, eot);
    if (!any(vorrq_u8(dropped, stops))) {
      vst1q_u8(reinterpret_cast<std::uint8_t*>(out + kept), block);
      kept += 16;
      continue;
    }
    unsigned drop = one_bit_per_byte(dropped);
    unsigned stop = one_bit_per_byte(stops);
    kept = detail::keep_of_16(drop, stop, in, kept, ended, store);
    if (ended) return kept;
  }
  return kept + detail::clean_copy_bytewise<kKeepTopBit>(text + in, size - in, out + kept, ended);
}

std::size_t expand_line_feeds_neon(const char* text, std::size_t size, PaddedOutput room) {
  const uint8x16_t newline = vdupq_n_u8('\n');
  const uint8x8_t crs = vdup_n_u8('\r');
  return detail::expand_by_shuffles(
      text, size, room.data(), [](const char* p) { return load16(p); },
      [&](uint8x16_t block) { return one_bit_per_byte(vceqq_u8(block, newline)); },
      [&](uint8x16_t block, unsigned half, const std::array<std::uint8_t, 16>& order, char* to) {
        const uint8x16_t source = vcombine_u8(half == 0 ? vget_low_u8(block) : vget_high_u8(block), crs);
        vst1q_u8(reinterpret_cast<std::uint8_t*>(to), vqtbl1q_u8(source, vld1q_u8(order.data())));
      });
}

// A bit for each byte of four compare results of 16 bytes, the first byte
// of `hits(0)` in the lowest bit: pairwise sums of the weighted bytes, three
// times over, leave each group of eight bytes as the byte of its bits, in
// order.
template <typename Hits>
std::uint64_t bits_of_64(Hits&& hits) {
  const uint8x16_t weights = bit_weights();
  auto weighted = [&](std::size_t at) { return vandq_u8(hits(at), weights); };
  uint8x16_t sums = vpaddq_u8(vpaddq_u8(weighted(0), weighted(16)), vpaddq_u8(weighted(32), weighted(48)));
  sums = vpaddq_u8(sums, sums);
  return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
}

std::uint64_t line_feed_bits_neon_raw(const char* text) {
  const uint8x16_t newline = vdupq_n_u8('\n');
  return bits_of_64([&](std::size_t at) { return vceqq_u8(load16(text + at), newline); });
}

std::uint64_t line_feed_bits_neon(PaddedText text) {
  return line_feed_bits_neon_raw(text.data()) & detail::first_bits(text.size());
}

BodyStop copy_body_neon(PaddedText text, HeaderShape shape, bool crs, PaddedOutput room) {
  char* const out = room.data();
  auto masks = [](const char* p) {
    auto bits_of = [&](std::uint8_t byte) {
      return bits_of_64([&](std::size_t at) { return vceqq_u8(load16(p + at), vdupq_n_u8(byte)); });
    };
    return detail::BodyMasks{bits_of('\n'), bits_of(':'), bits_of('>')};
  };
  return detail::dispatch_body_copy(shape, crs, [&](auto one_line, auto with_crs) {
    return detail::copy_body_by_64<decltype(one_line)::value, decltype(with_crs)::value>(text, out, masks);
  });
}

std::size_t find_line_feed_neon(PaddedText text) {
  return detail::find_line_feed_by_64(text, line_feed_bits_neon_raw);
}

std::size_t find_last_line_feed_neon(const char* text, std::size_t size) {
  const uint8x16_t newline = vdupq_n_u8('\n');
  return detail::find_last_line_feed_by_16<4>(
      text, size, [&](const char* p) { return nibbles(vceqq_u8(load16(p), newline)); });
}

uint8x16_t load16(const unsigned char* p) { return vld1q_u8(p); }

// NH: the even and the odd words of each pair of blocks apart, multiplied
// lane by lane.
std::uint64_t nh_neon(const char* text, std::size_t size) {
  const unsigned char* mask = detail::kFirstBytes.data() + 64 - size;
  uint32x4_t keyed[4];
  for (std::size_t k = 0; k < 4; ++k)
    keyed[k] = vaddq_u32(vreinterpretq_u32_u8(vandq_u8(load16(text + 16 * k), load16(mask + 16 * k))),
                         vld1q_u32(&kNhKeys[4 * k]));
  uint64x2_t sum = vdupq_n_u64(0);
  for (std::size_t k = 0; k < 4; k += 2) {
    const uint32x4x2_t pairs = vuzpq_u32(keyed[k], keyed[k + 1]);
    sum = vmlal_u32(sum, vget_low_u32(pairs.val[0]), vget_low_u32(pairs.val[1]));
    sum = vmlal_high_u32(sum, pairs.val[0], pairs.val[1]);
  }
  return vaddvq_u64(sum);
}

void hash_lines_neon(const PaddedText* lines, std::size_t count, std::uint64_t* hashes) {
  detail::hash_lines_by_blocks(lines, count, hashes, nh_neon);
}

// Whether the first n bytes, at most 64, at p and q differ.
bool differ_neon(const char* p, const char* q, std::size_t n) {
  const unsigned char* mask = detail::kFirstBytes.data() + 64 - n;
  uint8x16_t differ = vdupq_n_u8(0);
  for (std::size_t k = 0; k < 64; k += 16)
    differ = vorrq_u8(differ, vandq_u8(veorq_u8(load16(p + k), load16(q + k)), load16(mask + k)));
  return any(differ);
}

bool same_line_neon(PaddedText a, PaddedText b) { return detail::same_line_by_64(a, b, differ_neon); }

// As on x86: a candidate holds a pattern's first byte and, where that
// pattern would end, its last byte; of four or eight, as AVX2 finds them,
// by the tables of slots of each half of the bytes at 0 and at the probe.
HeaderStop find_header_neon(const PatternSet& set, PaddedText window, std::size_t piece_from,
                            std::size_t from) {
  return detail::dispatch_on_pattern_count(set, [&](auto count) {
    constexpr std::size_t kCount = decltype(count)::value;
    uint8x16_t firsts[kCount], lasts[kCount];
    std::size_t ends[kCount];
    for (std::size_t k = 0; k < kCount; ++k) {
      const unsigned char first = static_cast<unsigned char>(set.padded[k][0]);
      const unsigned char last = static_cast<unsigned char>(set.padded[k][set.sizes[k] - 1]);
      firsts[k] = vdupq_n_u8(first);
      lasts[k] = vdupq_n_u8(last);
      ends[k] = set.sizes[k] - 1;
    }
    auto search = [&](auto hits_of_16) {
      return detail::find_header_by_blocks<kCount>(
          set, window, piece_from, from,
          [&](const char* p) { return bits_of_64([&](std::size_t at) { return hits_of_16(p + at); }); },
          line_feed_bits_neon_raw, differ_neon);
    };
    if constexpr (kCount < 4) {
      return search([&](const char* p) {
        uint8x16_t hits = vdupq_n_u8(0);
        for (std::size_t k = 0; k < kCount; ++k)
          hits = vorrq_u8(hits,
                          vandq_u8(vceqq_u8(load16(p), firsts[k]), vceqq_u8(load16(p + ends[k]), lasts[k])));
        return hits;
      });
    } else {
      auto table = [&](PatternSet::Nibbles which) { return vld1q_u8(set.slots_by_nibble[which].data()); };
      const uint8x16_t low_at_start = table(PatternSet::kLowAtStart),
                       high_at_start = table(PatternSet::kHighAtStart);
      const uint8x16_t low_at_probe = table(PatternSet::kLowAtProbe),
                       high_at_probe = table(PatternSet::kHighAtProbe);
      const uint8x16_t low_nibble = vdupq_n_u8(0x0F);
      auto slots_of = [&](uint8x16_t bytes, uint8x16_t low, uint8x16_t high) {
        return vandq_u8(vqtbl1q_u8(low, vandq_u8(bytes, low_nibble)), vqtbl1q_u8(high, vshrq_n_u8(bytes, 4)));
      };
      // Where the patterns share their first byte, it is compared.
      auto filtered = [&](auto shared_start) {
        return [&, shared_start](const char* p) {
          const uint8x16_t at_start = decltype(shared_start)::value
                                          ? vceqq_u8(load16(p), firsts[0])
                                          : slots_of(load16(p), low_at_start, high_at_start);
          const uint8x16_t slots =
              vandq_u8(at_start, slots_of(load16(p + set.probe), low_at_probe, high_at_probe));
          return vtstq_u8(slots, slots);
        };
      };
      if (set.shared_start) return search(filtered(std::true_type{}));
      return search(filtered(std::false_type{}));
    }
  });
}

}  // namespace

namespace detail {

const Table kNeonTable = {
    .level = Level::kNeon,
    .seven_bit = {find_unclean_neon<false>, clean_copy_entry<clean_copy_neon<false>>,
                  detail::end_lines_at_crs_plain<false>},
    .eight_bit = {find_unclean_neon<true>, clean_copy_entry<clean_copy_neon<true>>,
                  detail::end_lines_at_crs_plain<true>},
    .expand_line_feeds = expand_line_feeds_neon,
    .copy_body = copy_body_neon,
    .line_feed_bits = line_feed_bits_neon,
    .find_line_feed = find_line_feed_neon,
    .find_last_line_feed = find_last_line_feed_neon,
    .find_header = find_header_neon,
    .hash_lines = hash_lines_neon,
    .same_line = same_line_neon,
};

}  // namespace detail

}  // namespace kernels

#endif
