// The line-feed kernels and the CR insertion, at every level.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_texts.h"
#include "kernels/kernels.h"
#include "levels.h"

namespace kernels {
namespace {

using testing_support::at_every_level_guarded;
using testing_support::Guarded;
using testing_support::Padded;
using testing_support::random_bytes;

// The CR insertion of the level in use against a byte loop: the count it
// returns and every byte before that count. The text is exactly its size,
// with nothing after it to read, and the output the room it is given,
// both between guard pages.
testing::AssertionResult expands_as_a_byte_loop(std::string_view text) {
  std::string want;
  for (char c : text) {
    if (c == '\n') want += '\r';
    want += c;
  }
  const Guarded exact(text);
  Guarded out(2 * text.size() + kSlack);
  std::fill(out.data(), out.data() + out.size(), '?');
  const std::size_t written = active().expand_line_feeds(
      exact.data(), exact.size(), PaddedOutput::within(out.data(), 2 * exact.size(), out.size()));
  if (written != want.size())
    return testing::AssertionFailure() << "wrote " << written << " bytes, not " << want.size();
  if (std::string_view(out.data(), written) != want)
    return testing::AssertionFailure() << "wrote '" << std::string_view(out.data(), written) << "'";
  return testing::AssertionSuccess();
}

// `size` bytes of text with a line feed at each position that `at` takes.
template <typename At>
std::string line_feeds_where(std::size_t size, At&& at) {
  std::string text(size, 'x');
  for (std::size_t i = 0; i < size; ++i) text[i] = at(i) ? '\n' : static_cast<char>('a' + i % 26);
  return text;
}

TEST(ExpandLineFeeds, PutsACrBeforeEveryLineFeedAndReadsNoFurther) {
  at_every_level_guarded([] {
    std::mt19937 rng(13);
    for (int round = 0; round < 3000; ++round) {
      std::string text(rng() % 300, 'x');
      for (std::size_t n = rng() % 12; n > 0 && !text.empty(); --n) text[rng() % text.size()] = '\n';
      ASSERT_TRUE(expands_as_a_byte_loop(text)) << "round " << round << ": " << text;
    }
  });
}

TEST(ExpandLineFeeds, EverySizeAroundTheBlocksWithLineFeedsAnywhere) {
  // The levels work 8, 16 or 32 bytes at a time and end a text with a block
  // over its last bytes, a masked block or a byte at a time: each size from
  // 0 to 100, with line feeds nowhere, everywhere, in runs and at any one
  // place or two.
  at_every_level_guarded([] {
    for (std::size_t size = 0; size <= 100; ++size) {
      const std::vector<std::string> shapes = {
          line_feeds_where(size, [](std::size_t) { return false; }),
          line_feeds_where(size, [](std::size_t) { return true; }),
          line_feeds_where(size, [](std::size_t i) { return i % 2 == 1; }),
          line_feeds_where(size, [](std::size_t i) { return i % 3 == 0; }),
          line_feeds_where(size, [](std::size_t i) { return i % 16 >= 5 && i % 16 < 12; }),
          line_feeds_where(size, [](std::size_t i) { return i % 35 == 34; }),
      };
      for (std::size_t shape = 0; shape < shapes.size(); ++shape)
        ASSERT_TRUE(expands_as_a_byte_loop(shapes[shape])) << "size " << size << ", shape " << shape;
      for (std::size_t at = 0; at < size; ++at) {
        ASSERT_TRUE(expands_as_a_byte_loop(line_feeds_where(size, [&](std::size_t i) { return i == at; })))
            << "size " << size << ", a line feed at " << at;
        ASSERT_TRUE(expands_as_a_byte_loop(
            line_feeds_where(size, [&](std::size_t i) { return i == at || i == size - 1 - at / 2; })))
            << "size " << size << ", line feeds at " << at << " and " << size - 1 - at / 2;
      }
    }
  });
}

TEST(ExpandLineFeeds, EveryPatternOfLineFeedsInEachEighthOfABlock) {
  // Each 8 bytes of a block of 32 take every pattern of line feeds, with the
  // others clean: the shuffles spread 8 bytes at a time by a table of 256,
  // and a block of 32 is the widest that a level takes. The block stands
  // first, within and last in a text, and at an odd offset.
  at_every_level_guarded([] {
    for (unsigned mask = 0; mask < 256; ++mask) {
      for (std::size_t eighth = 0; eighth < 4; ++eighth) {
        std::string block = line_feeds_where(
            32, [&](std::size_t i) { return i / 8 == eighth && (mask >> (i % 8) & 1) != 0; });
        for (std::size_t lead : {0, 3, 32}) {
          for (std::size_t trail : {0, 5, 40}) {
            const std::string text = std::string(lead, 'l') + block + std::string(trail, 't');
            ASSERT_TRUE(expands_as_a_byte_loop(text))
                << "mask " << mask << " in eighth " << eighth << ", lead " << lead << ", trail " << trail;
          }
        }
      }
    }
  });
}

TEST(LineFeeds, MasksAndSearchesAgreeWithAByteLoop) {
  at_every_level_guarded([] {
    std::mt19937 rng(9);
    for (int round = 0; round < 2000; ++round) {
      const std::size_t size = rng() % 300;
      std::string text(size, 'x');
      for (std::size_t n = rng() % 6; n > 0 && size > 0; --n) text[rng() % size] = '\n';
      if (size > 0 && round % 5 == 0) text[rng() % size] = '\x8a';  // Not a line feed until cleaned.
      Padded padded(text, '\n');
      // The slack is full of line feeds, which must not count.
      std::uint64_t want = 0;
      for (std::size_t i = 0; i < std::min<std::size_t>(64, size); ++i)
        want |= std::uint64_t{text[i] == '\n'} << i;
      ASSERT_EQ(active().line_feed_bits(padded.text()), want) << "round " << round;
      const std::size_t limit = size == 0 ? 0 : rng() % (size + 1);
      ASSERT_EQ(active().find_line_feed(padded.text().substr(0, limit)), std::min(text.find('\n'), limit))
          << "round " << round << ", limit " << limit;
      ASSERT_EQ(active().find_last_line_feed(padded.data(), limit), text.substr(0, limit).rfind('\n'))
          << "round " << round << ", limit " << limit;
    }
  });
}

}  // namespace
}  // namespace kernels
