/*
 * Checks how a level of kernels is chosen and how the word helpers read memory. One search runs
 * during static initialisation and its result is kept for a test to compare later. The choice
 * itself is tested twice: on the running processor through the shared table in use, and on made-up
 * feature sets through levels_for, which needs no such hardware. The word helpers are tried with a
 * marked byte at each position of a word.
 */
#include "kernels/kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/words.h"
#include "levels.h"

namespace kernels {
namespace {

using testing_support::at_every_level;

// A kernel called while the statics of the program are made, maybe before
// the level is chosen: it must find a table that works.
constexpr char kStartUpText[2 * kSlack] = "ab\ncd";
const std::size_t kLineFeedFoundAtStartUp =
    active().find_line_feed(PaddedText::within(kStartUpText, 5, sizeof kStartUpText));

// The line feed in "ab\ncd" is at 2 at every level, so the result holds whichever static
// initialiser ran first.
TEST(Kernels, WorkWhileTheStaticsAreMade) { EXPECT_EQ(kLineFeedFoundAtStartUp, 2u); }

TEST(Kernels, TheLevelChosenAtStartUpIsTheBestOne) {
  ASSERT_FALSE(levels().empty());
  EXPECT_EQ(levels().front(), Level::kPlain);
  // This reads the one shared table pointer, so it holds only while no earlier test in the process
  // has left another level in use.
  EXPECT_EQ(active().level, levels().back());
  // The refusal comes from the search of the available levels; table_of alone would map an unknown
  // value to the plain table.
  EXPECT_FALSE(use(static_cast<Level>(99)));
}

TEST(Kernels, EachLevelNeedsEveryFeatureThatItsKernelsUse) {
  struct Case {
    const char* processor;
    Features features;
    std::vector<Level> levels;
  };
  const Level kPlain = Level::kPlain, kSse2 = Level::kSse2, kAvx2 = Level::kAvx2, kAvx512 = Level::kAvx512;
  const Features every_x86 = {
      .sse2 = true, .avx2 = true, .popcnt = true, .avx512f = true, .avx512bw = true, .avx512vbmi2 = true};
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
  };
  // The vectors are compared whole, so the order, plainest first, counts too.
  for (const Case& c : cases) EXPECT_EQ(levels_for(c.features), c.levels) << c.processor;
}

TEST(Words, LoadsAndMarksFollowMemoryOrderOnAnyByteOrder) {
  const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x08";
  EXPECT_EQ(load64(bytes), 0x0807060504030201ull);
  EXPECT_EQ(load32(bytes), 0x04030201u);
  for (std::size_t at = 0; at < sizeof(Word); ++at) {
    char word[sizeof(Word)];
    std::fill(word, word + sizeof word, 'a');
    word[at] = 'z';
    // The XOR turns only the 'z' byte into zero, so exactly one byte is marked and the first and
    // last marks agree.
    Word marks = zero_bytes(load_le(word) ^ repeat('z'));
    EXPECT_EQ(first_marked(marks), at);
    EXPECT_EQ(last_marked(marks), at);
    // One bit for each byte, the first lowest: a 'z' at 3 gives 8.
    EXPECT_EQ(gather_marks(marks), 1u << at);
    EXPECT_NE(has_zero_byte(load_le(word) ^ repeat('z')), Word{0});
    EXPECT_EQ(has_zero_byte(load_le(word) ^ repeat('q')), Word{0});
  }
}

}  // namespace
}  // namespace kernels
