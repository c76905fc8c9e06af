// What the processor offers beyond the x86-64 baseline (SSE2), asked once at
// start-up, so that the hot loops can take wider instructions where they run.
#ifndef LGSCAN_TEXTIO_CPU_FEATURES_H_
#define LGSCAN_TEXTIO_CPU_FEATURES_H_

// Not on Windows: there GCC does not keep the stack aligned to 32 bytes, and
// a spilled AVX register can fault.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define LGSCAN_CPU_DISPATCH 1

namespace textio {

inline const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
inline const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

}  // namespace textio

#endif

#endif  // LGSCAN_TEXTIO_CPU_FEATURES_H_
