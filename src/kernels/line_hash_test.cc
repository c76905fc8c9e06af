#include "kernels/line_hash.h"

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
using testing_support::Padded;
using testing_support::random_bytes;

// The hash of a line at the level in use.
std::uint64_t line_hash(std::string_view line, char poison) {
  Padded padded(line, poison);
  const PaddedText text = padded.text();
  std::uint64_t hash;
  active().hash_lines(&text, 1, &hash);
  return hash;
}

TEST(LineHash, EveryLevelGivesThePlainValueWhateverLiesPastTheLine) {
  std::mt19937 rng(17);
  std::vector<std::string> lines;
  for (std::size_t size = 1; size <= 255; ++size)
    for (int round = 0; round < 4; ++round) lines.push_back(random_bytes(rng, size));
  const Level chosen = active().level;
  ASSERT_TRUE(use(Level::kPlain));
  ASSERT_EQ(active().level, Level::kPlain);
  std::vector<std::uint64_t> plain;
  for (const std::string& line : lines) plain.push_back(line_hash(line, 'p'));
  // The tests after this one, in the same process, find the level chosen.
  ASSERT_TRUE(use(chosen));
  at_every_level_guarded([&] {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(line_hash(lines[i], static_cast<char>(i)), plain[i])
          << "line " << i << " of " << lines[i].size();
      // A batch gives each line the hash that it has alone.
      if (i % 3 == 2) {
        Padded a(lines[i - 2], 'a'), b(lines[i - 1], 'b'), c(lines[i], 'c');
        const PaddedText texts[3] = {a.text(), b.text(), c.text()};
        std::uint64_t hashes[3];
        active().hash_lines(texts, 3, hashes);
        ASSERT_EQ(hashes[0], plain[i - 2]);
        ASSERT_EQ(hashes[1], plain[i - 1]);
        ASSERT_EQ(hashes[2], plain[i]);
      }
    }
  });
  // Lines that differ in one byte, or in length alone, hash apart.
  for (std::size_t size : {1, 4, 5, 31, 63, 64, 65, 200}) {
    std::string line(size, 'q');
    const std::uint64_t hash = line_hash(line, 'x');
    EXPECT_NE(line_hash(line + "q", 'x'), hash) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = line;
      other[at] = 'r';
      ASSERT_NE(line_hash(other, 'x'), hash) << size << " " << at;
    }
  }
  // The same values on every platform, whatever its byte order and word
  // size: these were taken on x86-64.
  EXPECT_EQ(line_hash("K1ABC>N0XYZ-7:\n", 0), 0xf1739aaa89765acbull);
  EXPECT_EQ(line_hash("73\n", 0), 0xef2965613bbbd23aull);
  EXPECT_EQ(line_hash("x", 0), 0x3f0f313ce6c855a6ull);
  EXPECT_EQ(line_hash(std::string(100, 'w') + "\n", 0), 0x1405d34921e457e4ull);
}

TEST(LineHash, ThePortableFoldGivesTheSameValues) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t a = rng(), b = i % 7 == 0 ? ~std::uint64_t{0} : rng();
    ASSERT_EQ(fold_product(a, b), fold_product_portable(a, b)) << a << " " << b;
  }
}

TEST(SameLine, EveryLengthAndEveryDifferingByteWhateverLiesPast) {
  at_every_level_guarded([] {
    for (std::size_t size = 1; size <= 255; ++size) {
      std::string a(size, 'x');
      for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<char>('a' + i % 26);
      // The slack past each differs: it must not count.
      Padded left(a, '1');
      Padded right(a, '2');
      ASSERT_TRUE(active().same_line(left.text(), right.text())) << size;
      for (std::size_t at = 0; at < size; ++at) {
        std::string b = a;
        b[at] ^= 0x20;
        Padded changed(b, '1');
        ASSERT_FALSE(active().same_line(left.text(), changed.text())) << size << " " << at;
      }
    }
  });
}

}  // namespace
}  // namespace kernels
