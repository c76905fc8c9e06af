// The one place where a level of kernels is chosen: once, at start-up, the
// best that the processor has. Until then the plain level is in use.
#include "kernels/kernels.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "kernels/internal.h"

namespace kernels {

namespace {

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

// The features of this processor, as far as this build has tables for them.
Features probe() {
  Features has;
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  has.sse2 = true;  // Every x86-64 processor has it.
  has.avx2 = __builtin_cpu_supports("avx2") != 0;
  has.popcnt = __builtin_cpu_supports("popcnt") != 0;
  has.avx512f = __builtin_cpu_supports("avx512f") != 0;
  has.avx512bw = __builtin_cpu_supports("avx512bw") != 0;
  has.avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2") != 0;
#endif
#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  has.neon = true;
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
