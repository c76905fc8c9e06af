// The one place where a level of kernels is chosen: once, at start-up, the
// best that the processor has. Until then the plain level is in use.
#include "kernels/kernels.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernels/internal.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#elif defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace kernels {

namespace {

// CPUID leaf 1, ECX.
constexpr std::uint32_t kPopcnt = 1u << 23;
constexpr std::uint32_t kAvx = 1u << 28;
// CPUID leaf 1, EDX.
constexpr std::uint32_t kSse2 = 1u << 26;
// CPUID leaf 7, sub-leaf 0: EBX, then ECX.
constexpr std::uint32_t kAvx2 = 1u << 5;
constexpr std::uint32_t kAvx512f = 1u << 16;
constexpr std::uint32_t kAvx512bw = 1u << 30;
constexpr std::uint32_t kAvx512vbmi2 = 1u << 6;
// XCR0: the SSE and AVX registers' state, and AVX-512's opmask, upper
// halves of ZMM0-15, and ZMM16-31.
constexpr std::uint64_t kAvxState = 0x6;
constexpr std::uint64_t kAvx512State = 0xE0;
// AT_HWCAP of arm64 Linux: Advanced SIMD.
constexpr std::uint64_t kHwcapAsimd = 1u << 1;

#if defined(__x86_64__) && defined(__GNUC__)
constexpr std::uint32_t kOsxsave = 1u << 27;  // CPUID leaf 1, ECX: XGETBV may be run.
__attribute__((target("xsave"))) std::uint64_t read_xcr0() { return _xgetbv(0); }
#endif

const Table* table_of(Level level) {
  switch (level) {
#if defined(__x86_64__) && defined(__GNUC__)
    case Level::kSse2:
      return &detail::kSse2Table;
    case Level::kAvx2:
      return &detail::kAvx2Table;
    case Level::kAvx512:
      return &detail::kAvx512Table;
#endif
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    case Level::kNeon:
      return &detail::kNeonTable;
#endif
    default:
      return &detail::kPlainTable;
  }
}

// The features of this processor, as far as this build has tables for them:
// the raw words are read here, and judged by the pure functions below.
Features probe() {
  Features has;
#if defined(__x86_64__) && defined(__GNUC__)
  CpuidWords words;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    words.leaf1_ecx = ecx;
    words.leaf1_edx = edx;
  }
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
    words.leaf7_ebx = ebx;
    words.leaf7_ecx = ecx;
  }
  if ((words.leaf1_ecx & kOsxsave) != 0) words.xcr0 = read_xcr0();
  has = features_from_cpuid(words);
#elif defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#if defined(__linux__)
  has = features_from_hwcap(getauxval(AT_HWCAP));
#else
  has.neon = true;  // No capability word to read: the other arm64 systems all require Advanced SIMD.
#endif
#endif
#if defined(_WIN32)
  has.windows = true;
#endif
  return has;
}

const std::vector<Level>& available() {
  static const std::vector<Level> found = levels_for(probe());
  return found;
}

}  // namespace

namespace detail {
// Constant-initialised, so that code in another file's static initialiser,
// which may run before the choice below, still finds a table that works.
constinit const Table* active = &kPlainTable;
}  // namespace detail

namespace {
const bool best_level_chosen = (detail::active = table_of(available().back()), true);
}  // namespace

std::span<const Level> levels() { return available(); }

std::vector<Level> levels_for(const Features& has) {
  std::vector<Level> found = {Level::kPlain};
  if (has.sse2) {
    found.push_back(Level::kSse2);
    if (has.avx2 && has.popcnt && !has.windows) {
      found.push_back(Level::kAvx2);
      // AVX2's kernels, and a cleaning copy by the byte compress of VBMI2 on
      // the 64-bit masks of BW.
      if (has.avx512f && has.avx512bw && has.avx512vbmi2) found.push_back(Level::kAvx512);
    }
  }
  if (has.neon) found.push_back(Level::kNeon);
  return found;
}

Features features_from_cpuid(const CpuidWords& words) {
  Features has;
  const bool avx_saved = (words.xcr0 & kAvxState) == kAvxState;
  const bool avx512_saved = avx_saved && (words.xcr0 & kAvx512State) == kAvx512State;
  has.sse2 = (words.leaf1_edx & kSse2) != 0;
  has.popcnt = (words.leaf1_ecx & kPopcnt) != 0;
  // AVX2 widens AVX, and a processor that does not say it has AVX is not to
  // be trusted with it.
  has.avx2 = avx_saved && (words.leaf1_ecx & kAvx) != 0 && (words.leaf7_ebx & kAvx2) != 0;
  has.avx512f = avx512_saved && (words.leaf7_ebx & kAvx512f) != 0;
  has.avx512bw = avx512_saved && (words.leaf7_ebx & kAvx512bw) != 0;
  has.avx512vbmi2 = avx512_saved && (words.leaf7_ecx & kAvx512vbmi2) != 0;
  return has;
}

Features features_from_hwcap(std::uint64_t hwcap) {
  Features has;
  has.neon = (hwcap & kHwcapAsimd) != 0;
  return has;
}

bool use(Level level) {
  if (std::find(available().begin(), available().end(), level) == available().end()) return false;
  detail::active = table_of(level);
  return true;
}

std::string_view name(Level level) {
  switch (level) {
    case Level::kPlain:
      return "plain";
    case Level::kSse2:
      return "sse2";
    case Level::kAvx2:
      return "avx2";
    case Level::kAvx512:
      return "avx512";
    case Level::kNeon:
      return "neon";
  }
  return "?";
}

PatternSet::PatternSet(std::span<const std::string_view> given, Stop stop_at)
    : stop(stop_at), count(given.size()) {
  assert(count >= 1 && count <= padded.size());
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view pattern = given[k];
    assert(!pattern.empty() && pattern.size() <= kLongest);
    // A match in a header on its own line is one that holds a '>'.
    assert(stop == Stop::kInAnyLine || pattern.find('>') != std::string_view::npos);
    assert(pattern.find('\n') >= pattern.size() - 1);
    sizes[k] = pattern.size();
    shared_start = shared_start && pattern[0] == given[0][0];
    std::memcpy(padded[k].data(), pattern.data(), pattern.size());
  }
  for (std::size_t k = count; k < kMost; ++k) {
    sizes[k] = sizes[count - 1];
    padded[k] = padded[count - 1];
  }
  probe = std::min<std::size_t>(3, *std::min_element(sizes.begin(), sizes.end()) - 1);
  for (std::size_t k = 0; k < kMost; ++k) {
    const auto bit = static_cast<std::uint8_t>(1u << k);
    const auto start = static_cast<unsigned char>(padded[k][0]);
    const auto at_probe = static_cast<unsigned char>(padded[k][probe]);
    slots_by_nibble[kLowAtStart][start & 0x0F] |= bit;
    slots_by_nibble[kHighAtStart][start >> 4] |= bit;
    slots_by_nibble[kLowAtProbe][at_probe & 0x0F] |= bit;
    slots_by_nibble[kHighAtProbe][at_probe >> 4] |= bit;
  }
}

}  // namespace kernels
