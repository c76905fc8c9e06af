#include "listing/found_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "levels.h"
#include "listing/line_hash.h"
#include "textio/memory_stream.h"

namespace listing {
namespace {

std::string listed(const FoundLines& found) {
  std::string text;
  for (std::string_view block : found.blocks()) text += block;
  return text;
}

TEST(FoundLines, KeepsEachDistinctLineOnceInOrder) {
  FoundLines found;
  EXPECT_TRUE(found.add_line("hello\n"));
  EXPECT_TRUE(found.add_line("\n"));
  EXPECT_FALSE(found.add_line("hello\n"));
  EXPECT_TRUE(found.add_line("hello"));  // Without its line feed it is another line.
  EXPECT_FALSE(found.add_line("\n"));
  EXPECT_TRUE(found.add_line("Hello\n"));
  EXPECT_FALSE(found.add_line("hello"));
  EXPECT_EQ(found.size(), 4u);
  EXPECT_EQ(listed(found), "hello\n\nhelloHello\n");
}

TEST(FoundLines, AppendSkipsTheDuplicateTest) {
  FoundLines found;
  found.append("A>B:\n");
  found.add_line("x\n");
  found.append("A>B:\n");
  EXPECT_EQ(listed(found), "A>B:\nx\nA>B:\n");
}

TEST(FoundLines, HasNoCapAndFindsEveryRepeatAcrossTableGrowth) {
  FoundLines found;
  std::string expected;
  const std::string long_text(240, 'w');
  for (int i = 0; i < 200000; ++i) {
    std::string line = (i % 7 == 0 ? long_text : "line ") + std::to_string(i) + "\n";
    ASSERT_TRUE(found.add_line(line.substr(0, 255)));
    expected += line.substr(0, 255);
  }
  for (int i = 0; i < 200000; i += 1999) {
    std::string line = (i % 7 == 0 ? long_text : "line ") + std::to_string(i) + "\n";
    ASSERT_FALSE(found.add_line(line.substr(0, 255))) << i;
  }
  EXPECT_EQ(found.size(), 200000u);
  EXPECT_GT(found.blocks().size(), 1u);
  EXPECT_EQ(listed(found), expected);
}

TEST(FoundLines, ALineThatDoesNotFitGoesToTheNextBlock) {
  // Distinct pieces of 255 characters fill the first block to 16 bytes short
  // of its end; a line of 17 must not be written across that end.
  FoundLines found;
  const std::size_t full = FoundLines::kBlockSize / 255;
  for (std::size_t i = 0; i < full; ++i) {
    std::string piece = "piece " + std::to_string(i);
    ASSERT_TRUE(found.add_line(piece + std::string(255 - piece.size(), 'x')));
  }
  const std::string line = "seventeen chars!\n";
  ASSERT_EQ(FoundLines::kBlockSize - full * 255, line.size() - 1);
  ASSERT_TRUE(found.add_line(line));
  std::vector<std::string_view> blocks = found.blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].size(), full * 255);
  EXPECT_EQ(blocks[1], line);
  EXPECT_FALSE(found.add_line(line));
}

TEST(FoundLines, ATableThatWouldPassItsLimitFailsAsMemoryDoes) {
  // 1024 slots at the start, doubled when three in four are in use: the
  // limit of 4096 slots holds 3072 lines, and the next one fails.
  FoundLines found(4096);
  std::size_t added = 0;
  EXPECT_THROW(for (;; ++added) found.add_line("line " + std::to_string(added) + "\n"), std::bad_alloc);
  EXPECT_EQ(added, 3072u);
  EXPECT_FALSE(found.add_line("line 7\n"));
}

TEST(LineHash, ThePortableFoldGivesTheSameValues) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 100000; ++i) {
    std::uint64_t a = rng(), b = i % 7 == 0 ? ~std::uint64_t{0} : rng();
    ASSERT_EQ(fold_product(a, b), fold_product_portable(a, b)) << a << " " << b;
  }
  // The hash of a text is the same on every platform, whatever its byte
  // order and word size: these values were taken on x86-64.
  EXPECT_EQ(hash_text("K1ABC>N0XYZ-7:\n"), 0x0d6588c2ebc58f58ull);
  EXPECT_EQ(hash_text("73\n"), 0x6752cccff996ddacull);
  EXPECT_EQ(hash_text("x"), 0xe137ed65a75e5319ull);
  EXPECT_EQ(hash_text("Weather: 21C, wind 5 kt from the north-west, pressure 1013 hPa\n"),
            0xc36417923ef3ab92ull);
}

TEST(PrintReport, WritesTheListAsDosText) {
  FoundLines found;
  found.add_line("a\n");
  found.add_line("b");
  textio::StringSink sink;
  textio::DosWriter out(sink, 2);
  print_report(found, out);
  out.flush();
  EXPECT_EQ(sink.text(), "a\r\nb");
}

}  // namespace
}  // namespace listing
