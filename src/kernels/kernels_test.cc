/*
 * Checks how a level of the kernels is chosen and how the word helpers number the bytes of a word.
 * Processor words become Features, levels_for turns those into an ordered list of levels, and the
 * tables check each step with fixed inputs, so they give the same result on any host. Other tests
 * look at the running host through levels() and active(). The level in use is shared by the whole
 * process, so a test that changes it has to put it back.
 */
#include "kernels/kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/words.h"
#include "levels.h"
#include "levels_report.h"

namespace kernels {
namespace {

using testing_support::at_every_level;

// A kernel called while the statics of the program are made, maybe before
// the level is chosen: it must find a table that works.
constexpr char kStartUpText[2 * kSlack] = "ab\ncd";
// Runs before main, in no fixed order against the statics of other source files. The text is
// constexpr, so it is ready by then, and the array's zeros after its 5 bytes serve as the slack.
const std::size_t kLineFeedFoundAtStartUp =
    active().find_line_feed(PaddedText::within(kStartUpText, 5, sizeof kStartUpText));

// The search itself ran before main; only its result is compared here. In "ab\ncd" the line feed
// is at 2, while 5, the size, would mean that none was found.
TEST(Kernels, WorkWhileTheStaticsAreMade) { EXPECT_EQ(kLineFeedFoundAtStartUp, 2u); }

// Holds only while no earlier test in the process has left another level in use.
TEST(Kernels, TheLevelChosenAtStartUpIsTheBestOne) {
  // An assertion that stops the test, because front() and back() of an empty list are undefined.
  ASSERT_FALSE(levels().empty());
  EXPECT_EQ(levels().front(), Level::kPlain);
  // The list runs from plain up to the best level, so the last one is the choice.
  EXPECT_EQ(active().level, levels().back());
  EXPECT_FALSE(use(static_cast<Level>(99)));
}

// AVX2 counts only together with popcnt, and AVX-512 needs F, BW and VBMI2 on top of all that AVX2
// needs. The rows leave out one requirement at a time, and the list must then stop at the level
// below.
TEST(Kernels, EachLevelNeedsEveryFeatureThatItsKernelsUse) {
  struct Case {
    const char* processor;
    Features features;
    // Compared as a whole, so the order counts as well as the members.
    std::vector<Level> levels;
  };
  const Level kPlain = Level::kPlain, kSse2 = Level::kSse2, kAvx2 = Level::kAvx2, kAvx512 = Level::kAvx512;
  const Features every_x86 = {
      .sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true, .avx512bw = true, .avx512vbmi2 = true};
  // Windows caps the x86 list at SSE2 whatever the processor offers, but leaves NEON alone.
  Features every_x86_on_windows = every_x86;
  every_x86_on_windows.windows = true;
  const Case cases[] = {
      {"nothing", {}, {kPlain}},
      {"SSE2", {.sse2 = true}, {kPlain, kSse2}},
      {"SSE2, popcnt", {.sse2 = true, .popcnt = true}, {kPlain, kSse2}},
      {"SSE2, AVX2 without popcnt", {.sse2 = true, .avx2 = true}, {kPlain, kSse2}},
      {"SSE2, AVX2, popcnt", {.sse2 = true, .avx2 = true, .popcnt = true}, {kPlain, kSse2, kAvx2}},
      {"AVX-512F and BW without VBMI2, as on Skylake-SP",
       {.sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true, .avx512bw = true},
       {kPlain, kSse2, kAvx2}},
      {"AVX-512F and VBMI2 without BW",
       {.sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true, .avx512vbmi2 = true},
       {kPlain, kSse2, kAvx2}},
      {"AVX-512 without AVX2",
       {.sse2 = true, .popcnt = true, .avx512f = true, .avx512bw = true, .avx512vbmi2 = true},
       {kPlain, kSse2}},
      {"every x86 feature", every_x86, {kPlain, kSse2, kAvx2, kAvx512}},
      {"every x86 feature, on Windows", every_x86_on_windows, {kPlain, kSse2}},
      {"NEON", {.neon = true}, {kPlain, Level::kNeon}},
      {"NEON, on Windows", {.neon = true, .windows = true}, {kPlain, Level::kNeon}},
  };
  for (const Case& c : cases) EXPECT_EQ(levels_for(c.features), c.levels) << c.processor;
}

TEST(Kernels, FeaturesAreReadFromTheWordsOfRealAndMadeUpProcessors) {
  // The words as each processor (and its system) gives them: CPUID leaf 1's
  // ECX and EDX, leaf 7's EBX and ECX, and XCR0, the register states that
  // the system saves (0 where leaf 1 has no OSXSAVE); or arm64 Linux's
  // AT_HWCAP. Words that no processor gives (made up) tell each feature's
  // bit from its neighbour's, and each saved state's bits apart.
  struct Case {
    const char* processor;
    CpuidWords words;
    // 0 marks an x86 row, which is read from `words`; any other value marks an arm64 row, whose
    // `words` stay empty.
    std::uint64_t hwcap;
    Features features;
    std::vector<Level> levels;
  };
  const Level kPlain = Level::kPlain, kSse2 = Level::kSse2, kAvx2 = Level::kAvx2, kAvx512 = Level::kAvx512;
  // What remains when AVX cannot be used: SSE2 and popcnt do not depend on the AVX state being
  // saved.
  const Features sse2_popcnt = {.sse2 = true, .popcnt = true};
  const Features avx2 = {.sse2 = true, .avx2 = true, .popcnt = true};
  const Features avx512_without_vbmi2 = {
      .sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true, .avx512bw = true};
  const Features every_x86 = {
      .sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true, .avx512bw = true, .avx512vbmi2 = true};
  // The base of several rows, which change one word each. XCR0 is last: 0x7 has the bits for x87,
  // SSE and AVX state, so 0x5 lacks SSE and 0x3 lacks AVX, and either loss must rule out AVX2.
  const CpuidWords haswell = {0x7FFAFBFF, 0xBFEBFBFF, 0x000027AB, 0x00000000, 0x7};
  // AVX-512 needs three more bits of XCR0: 5 for the opmasks, 6 for the upper halves of ZMM0-15
  // and 7 for ZMM16-31. 0x2FF has them all; further down, 0x267 lacks bit 7 and 0x2C7 lacks bit 5.
  const CpuidWords skylake_x = {0x7FFEFBFF, 0xBFEBFBFF, 0xD39FFFFB, 0x00000018, 0x2FF};
  const Case cases[] = {
      {"Core 2: SSE2 without popcnt", {0x0000E3BD, 0xBFEBFBFF, 0, 0, 0}, 0, {.sse2 = true}, {kPlain, kSse2}},
      {"Sandy Bridge: AVX without AVX2",
       {0x1FBAE3FF, 0xBFEBFBFF, 0x00000000, 0x00000000, 0x7},
       0,
       sse2_popcnt,
       {kPlain, kSse2}},
      {"Piledriver: AVX and BMI1 without AVX2",
       {0x3E98320B, 0x178BFBFF, 0x00000008, 0x00000000, 0x7},
       0,
       sse2_popcnt,
       {kPlain, kSse2}},
      {"made up: SSE without SSE2", {0, 0xBFEBFBFF & ~(1u << 26), 0, 0, 0}, 0, {}, {kPlain}},
      {"Haswell", haswell, 0, avx2, {kPlain, kSse2, kAvx2}},
      {"made up: Haswell under a system that saves AVX state but not SSE state",
       {haswell.leaf1_ecx, haswell.leaf1_edx, haswell.leaf7_ebx, haswell.leaf7_ecx, 0x5},
       0,
       sse2_popcnt,
       {kPlain, kSse2}},
      {"Haswell under a system that does not use XSAVE: no OSXSAVE, no XCR0",
       {haswell.leaf1_ecx & ~(1u << 27), haswell.leaf1_edx, haswell.leaf7_ebx, haswell.leaf7_ecx, 0},
       0,
       sse2_popcnt,
       {kPlain, kSse2}},
      {"Haswell under a system that saves no AVX state",
       {haswell.leaf1_ecx, haswell.leaf1_edx, haswell.leaf7_ebx, haswell.leaf7_ecx, 0x3},
       0,
       sse2_popcnt,
       {kPlain, kSse2}},
      {"Haswell under a hypervisor that hides AVX but not AVX2",
       {haswell.leaf1_ecx & ~(1u << 28), haswell.leaf1_edx, haswell.leaf7_ebx, haswell.leaf7_ecx, 0x7},
       0,
       sse2_popcnt,
       {kPlain, kSse2}},
      {"Skylake-X: AVX-512F and BW without VBMI2",
       skylake_x,
       0,
       avx512_without_vbmi2,
       {kPlain, kSse2, kAvx2}},
      {"Skylake-X under a system that saves AVX but not AVX-512 state",
       {skylake_x.leaf1_ecx, skylake_x.leaf1_edx, skylake_x.leaf7_ebx, skylake_x.leaf7_ecx, 0x7},
       0,
       avx2,
       {kPlain, kSse2, kAvx2}},
      {"made up: Skylake-X with AVX-512VL but not BW",
       {skylake_x.leaf1_ecx, skylake_x.leaf1_edx, skylake_x.leaf7_ebx & ~(1u << 30), skylake_x.leaf7_ecx,
        0x2FF},
       0,
       {.sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true},
       {kPlain, kSse2, kAvx2}},
      {"Cannon Lake: VBMI without VBMI2",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF67EF, 0x0000001E, 0x2FF},
       0,
       avx512_without_vbmi2,
       {kPlain, kSse2, kAvx2}},
      {"Ice Lake",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0x00405F5E, 0x2E7},
       0,
       every_x86,
       {kPlain, kSse2, kAvx2, kAvx512}},
      {"made up: Ice Lake under a system that saves the opmasks and ZMM0-15 but not ZMM16-31",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0x00405F5E, 0x267},
       0,
       avx2,
       {kPlain, kSse2, kAvx2}},
      {"made up: Ice Lake under a system that saves ZMM0-31 but not the opmasks",
       {0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0x00405F5E, 0x2C7},
       0,
       avx2,
       {kPlain, kSse2, kAvx2}},
      {"Zen 4",
       {0x7EFA320B, 0x178BFBFF, 0xF1BF97A9, 0x00405FDE, 0x2E7},
       0,
       every_x86,
       {kPlain, kSse2, kAvx2, kAvx512}},
      {"Cortex-A53", {}, 0x887, {.neon = true}, {kPlain, Level::kNeon}},
      {"Neoverse N1", {}, 0x10119FFF, {.neon = true}, {kPlain, Level::kNeon}},
      {"an arm64 processor without floating point and Advanced SIMD", {}, 0x884, {}, {kPlain}},
      {"made up: an arm64 processor with floating point but not Advanced SIMD", {}, 0x885, {}, {kPlain}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processor);
    // Both readers work on the words they are given, not on the host, so x86 and arm64 rows run
    // everywhere.
    const Features features = c.hwcap == 0 ? features_from_cpuid(c.words) : features_from_hwcap(c.hwcap);
    // Compared field by field, so that a failure names the feature that was misread.
    EXPECT_EQ(features.sse2, c.features.sse2);
    EXPECT_EQ(features.avx2, c.features.avx2);
    EXPECT_EQ(features.popcnt, c.features.popcnt);
    EXPECT_EQ(features.avx512f, c.features.avx512f);
    EXPECT_EQ(features.avx512bw, c.features.avx512bw);
    EXPECT_EQ(features.avx512vbmi2, c.features.avx512vbmi2);
    EXPECT_EQ(features.neon, c.features.neon);
    // No processor word tells the system, so neither reader may set this.
    EXPECT_FALSE(features.windows);
    // Takes the features just read, not the expected ones, so the row covers the whole path from
    // words to levels.
    EXPECT_EQ(levels_for(features), c.levels);
  }
}

TEST(Kernels, TheLevelsOfThisHostAreThoseThatTheCompilersRuntimeSees) {
  // Where the compiler can say, its own reading of the processor agrees
  // with the words that the probe reads.
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  // The builtin returns an int, which braces would refuse to narrow to bool; hence each `!= 0`.
  Features seen = {.sse2 = __builtin_cpu_supports("sse2") != 0,
                   .avx2 = __builtin_cpu_supports("avx2") != 0,
                   .popcnt = __builtin_cpu_supports("popcnt") != 0,
                   .avx512f = __builtin_cpu_supports("avx512f") != 0,
                   .avx512bw = __builtin_cpu_supports("avx512bw") != 0,
                   .avx512vbmi2 = __builtin_cpu_supports("avx512vbmi2") != 0};
#if defined(_WIN32)
  // Without this, levels_for could expect AVX2 or AVX-512 on a Windows host, whose list ends at
  // SSE2.
  seen.windows = true;
#endif
  EXPECT_EQ(std::vector<Level>(levels().begin(), levels().end()), levels_for(seen));
#elif defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The same condition under which the NEON kernels are compiled.
  EXPECT_EQ(levels().back(), Level::kNeon);
#else
  // Any other target, such as a big-endian arm64, has nothing above plain.
  EXPECT_EQ(levels().back(), Level::kPlain);
#endif
}

TEST(Kernels, TheReportNamesTheLevelsTestedAndThoseThatTheHostLacks) {
  using testing_support::levels_report;
  // Fixed lists rather than the host's, so the expected text is the same everywhere.
  const Level x86[] = {Level::kPlain, Level::kSse2, Level::kAvx2};
  EXPECT_EQ(levels_report(x86), "kernel levels tested: plain sse2 avx2; not on this host: avx512 neon");
  const Level arm64[] = {Level::kPlain, Level::kNeon};
  EXPECT_EQ(levels_report(arm64), "kernel levels tested: plain neon; not on this host: sse2 avx2 avx512");
  // No real host has both x86 levels and NEON; only a made-up list reaches the "none" ending.
  const Level every[] = {Level::kPlain, Level::kSse2, Level::kAvx2, Level::kAvx512, Level::kNeon};
  EXPECT_EQ(levels_report(every),
            "kernel levels tested: plain sse2 avx2 avx512 neon; not on this host: none");
}

TEST(Words, LoadsAndMarksFollowMemoryOrderOnAnyByteOrder) {
  // Each byte holds its position plus one, so a loaded value shows where each byte went: the first
  // in memory must land in the lowest 8 bits.
  const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x08";
  EXPECT_EQ(load64(bytes), 0x0807060504030201ull);
  EXPECT_EQ(load32(bytes), 0x04030201u);
  for (std::size_t at = 0; at < sizeof(Word); ++at) {
    char word[sizeof(Word)];
    std::fill(word, word + sizeof word, 'a');
    word[at] = 'z';
    // The XOR turns the one 'z' into a zero byte and each 'a' into 0x1B. With `at` 2, only byte 2
    // is marked: the first and last marks are both 2, and the gathered marks are 1 << 2, or 4.
    Word marks = zero_bytes(load_le(word) ^ repeat('z'));
    EXPECT_EQ(first_marked(marks), at);
    EXPECT_EQ(last_marked(marks), at);
    EXPECT_EQ(gather_marks(marks), 1u << at);
    // Only zero or not zero is checked, since has_zero_byte is asked whether there is a zero byte,
    // not where.
    EXPECT_NE(has_zero_byte(load_le(word) ^ repeat('z')), Word{0});
    // 'q' is not in the word, so the XOR leaves 0x10 and 0x0B but no zero byte.
    EXPECT_EQ(has_zero_byte(load_le(word) ^ repeat('q')), Word{0});
  }
}

}  // namespace
}  // namespace kernels
