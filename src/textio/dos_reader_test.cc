#include "textio/dos_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "levels.h"
#include "random_log.h"
#include "reference.h"
#include "textio/memory_stream.h"

namespace textio {
namespace {

std::vector<std::string> lines_of(std::string_view bytes, std::size_t read_size) {
  MemorySource source(bytes, read_size);
  DosReader reader(source, read_size);
  std::vector<std::string> lines;
  while (std::optional<std::string_view> line = reader.read_line()) lines.emplace_back(*line);
  return lines;
}

std::vector<std::string> reference_lines(std::string_view bytes) {
  reference::CharReader reader(bytes);
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.read_line()) lines.push_back(*line);
  return lines;
}

struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

std::vector<ReaderCase> dos_rule_cases() {
  const std::string x255(255, 'x');
  return {
      {"empty input", "", {}},
      {"lines", "a\nbc\n", {"a\n", "bc\n"}},
      {"cr lf is lf", "a\r\nbc\r\n", {"a\n", "bc\n"}},
      {"cr inside a line joins", "ab\rcd\n", {"abcd\n"}},
      {"nul dropped", std::string("a\0b\n", 4), {"ab\n"}},
      {"last line without lf", "a\nb", {"a\n", "b"}},
      {"ctrl-z ends the text",
       "a\nb\x1a"
       "c\nd\n",
       {"a\n", "b"}},
      {"ctrl-z first",
       "\x1a"
       "a\n",
       {}},
      {"top bit cleared", "\xc1\xe2\n", {"Ab\n"}},
      {"0x8a ends a line",
       "a\x8a"
       "b\n",
       {"a\n", "b\n"}},
      {"0x9a ends the text",
       "a\x9a"
       "b\n",
       {"a"}},
      {"0x80 and 0x8d dropped",
       "a\x80\x8d"
       "b\n",
       {"ab\n"}},
      {"254 and lf fit one piece", std::string(254, 'x') + "\n", {std::string(254, 'x') + "\n"}},
      {"255 then a lone lf", x255 + "\n", {x255, "\n"}},
      {"long line in pieces", x255 + x255 + "yz\n", {x255, x255, "yz\n"}},
      {"exact pieces at end", x255, {x255}},
      {"dropped bytes do not count", std::string(100, '\r') + x255 + "\n", {x255, "\n"}},
  };
}

TEST(DosReader, ReadsLinesByTheDosRules) {
  testing_support::at_every_level([] {
    for (const ReaderCase& c : dos_rule_cases()) {
      for (std::size_t read_size : {1, 2, 3, 7, 254, 255, 256, 1 << 16}) {
        EXPECT_EQ(lines_of(c.input, read_size), c.lines) << c.name << ", read size " << read_size;
      }
    }
  });
}

TEST(DosReader, AgreesWithTheReferenceOnRandomInput) {
  testing_support::at_every_level([] {
    std::mt19937 rng(7);
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
      std::string input = testing_support::random_log(seed, 40);
      std::vector<std::string> expected = reference_lines(input);
      std::size_t read_size = 1 + rng() % (seed % 3 == 0 ? 8 : 600);
      ASSERT_EQ(lines_of(input, read_size), expected) << "seed " << seed << ", read size " << read_size;
    }
  });
}

TEST(DosReader, EveryReadSizeOnOneAwkwardInput) {
  testing_support::at_every_level([] {
    std::string input = testing_support::random_log(99, 60) + "tail\r" + std::string(300, 'y') +
                        "\x1a"
                        "after";
    std::vector<std::string> expected = reference_lines(input);
    for (std::size_t read_size = 1; read_size <= 700; ++read_size)
      ASSERT_EQ(lines_of(input, read_size), expected) << "read size " << read_size;
  });
}

TEST(DosReader, PutBackPieceIsReadAgain) {
  testing_support::at_every_level([] {
    std::string input = testing_support::random_log(5, 30) + std::string(600, 'z');
    std::vector<std::string> expected = reference_lines(input);
    for (std::size_t read_size : {1, 2, 200, 255, 256, 511, 4096}) {
      MemorySource source(input, read_size);
      DosReader reader(source, read_size);
      std::vector<std::string> lines;
      while (std::optional<std::string_view> line = reader.read_line()) {
        std::string first(*line);
        reader.put_back(*line);
        ASSERT_EQ(reader.read_line(), first) << "read size " << read_size;
        lines.push_back(first);
      }
      EXPECT_EQ(lines, expected) << "read size " << read_size;
    }
  });
}

// Reads all of `bytes` with read_while, which refuses every `refuse_every`-th
// piece that it is offered; read_line must then return that piece.
std::vector<std::string> lines_by_read_while(std::string_view bytes, std::size_t read_size,
                                             std::size_t refuse_every) {
  MemorySource source(bytes, read_size);
  DosReader reader(source, read_size);
  std::vector<std::string> lines;
  std::size_t offered = 0;
  for (;;) {
    std::optional<std::string> refused;
    reader.read_while([&](std::string_view piece) {
      if (++offered % refuse_every == 0) {
        refused = piece;
        return false;
      }
      lines.emplace_back(piece);
      return true;
    });
    std::optional<std::string_view> next = reader.read_line();
    EXPECT_EQ(next, refused);
    if (!next) return lines;
    lines.emplace_back(*next);
  }
}

TEST(DosReader, ReadWhileAgreesWithTheReference) {
  testing_support::at_every_level([] {
    for (const ReaderCase& c : dos_rule_cases())
      for (std::size_t read_size : {1, 2, 3, 7, 254, 255, 256, 1 << 16})
        for (std::size_t refuse_every : {1, 2, 1000000})
          EXPECT_EQ(lines_by_read_while(c.input, read_size, refuse_every), c.lines)
              << c.name << ", read size " << read_size << ", refusing every " << refuse_every;
    std::string awkward =
        testing_support::random_log(99, 60) + "tail\r" + std::string(600, 'y') + "\n" + std::string(300, 'z');
    std::vector<std::string> expected = reference_lines(awkward);
    for (std::size_t read_size : {1, 2, 63, 64, 65, 255, 256, 511, 4096, 1 << 16})
      for (std::size_t refuse_every : {1, 3, 1000000})
        ASSERT_EQ(lines_by_read_while(awkward, read_size, refuse_every), expected)
            << "read size " << read_size << ", refusing every " << refuse_every;
    std::mt19937 rng(11);
    for (std::uint32_t seed = 0; seed < 100; ++seed) {
      std::string input = testing_support::random_log(seed, 40);
      std::size_t read_size = 1 + rng() % 700;
      ASSERT_EQ(lines_by_read_while(input, read_size, 1 + seed % 5), reference_lines(input))
          << "seed " << seed << ", read size " << read_size;
    }
  });
}

TEST(DosReader, FailedReadEndsInputAndIsRemembered) {
  MemorySource source("a\nb", 1, EIO);
  DosReader reader(source, 1);
  EXPECT_EQ(reader.read_line(), "a\n");
  EXPECT_EQ(reader.error(), 0);
  EXPECT_EQ(reader.read_line(), "b");
  EXPECT_EQ(reader.read_line(), std::nullopt);
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_EQ(reader.read_line(), std::nullopt);
}

TEST(DosReader, ReadsNothingMoreAfterTheEnd) {
  const std::string input = "a\x1a" + std::string(100, 'b');
  MemorySource source(input, 2);
  DosReader reader(source, 2);
  EXPECT_EQ(reader.read_line(), "a");
  EXPECT_EQ(reader.read_line(), std::nullopt);
  EXPECT_EQ(reader.read_line(), std::nullopt);
  EXPECT_EQ(source.reads(), 1u);
}

TEST(PieceStart, CountsPiecesFromTheLastLineFeed) {
  testing_support::at_every_level([] {
    std::string text = "ab\n" + std::string(600, 'x');
    EXPECT_EQ(piece_start(text, 0), 0u);
    EXPECT_EQ(piece_start(text, 2), 0u);
    EXPECT_EQ(piece_start(text, 3), 3u);
    EXPECT_EQ(piece_start(text, 18), 3u);
    EXPECT_EQ(piece_start(text, 19), 3u);
    EXPECT_EQ(piece_start(text, 3 + 254), 3u);
    EXPECT_EQ(piece_start(text, 3 + 255), 3u + 255);
    EXPECT_EQ(piece_start(text, text.size()), 3u + 510);
    EXPECT_EQ(piece_start(std::string(510, 'x'), 510), 510u);
    const std::string near = std::string(20, 'x') + "\nyy";
    EXPECT_EQ(piece_start(near, 21), 21u);
    EXPECT_EQ(piece_start(near, 22), 21u);
    EXPECT_EQ(piece_start(near, 20), 0u);
  });
}

}  // namespace
}  // namespace textio
