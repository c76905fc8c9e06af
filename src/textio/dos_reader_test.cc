/*
 * Checks DosReader by cutting the same bytes into reads of many sizes and comparing the pieces
 * that come out. What to expect comes from a table of written-out cases, or from
 * reference_lines(), which puts the same input through a separate reader. lines_of() does the
 * reading for both, so a result that depends on where a read cut the input shows up as a mismatch.
 * The last two tests call next_window() themselves, since they check what each single call returns
 * around a failed read and a Ctrl-Z.
 */
#include "textio/dos_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "levels.h"
#include "line_pieces.h"
#include "random_log.h"
#include "reference.h"
#include "textio/memory_stream.h"

namespace textio {
namespace {

// The pieces of the reader's windows: a window that cut a piece would show
// here as a piece too short.
std::vector<std::string> lines_of(std::string_view bytes, std::size_t read_size,
                                  InputBits bits = InputBits::kSevenBit) {
  MemorySource source(bytes, read_size);
  DosReader reader(source, read_size, bits);
  return testing_support::line_pieces(reader);
}

// Reads until read_line() returns no line, so text without a single piece gives an empty vector.
// `bits` must be the value given to lines_of(), or the two read by different rules.
std::vector<std::string> reference_lines(std::string_view bytes, InputBits bits = InputBits::kSevenBit) {
  reference::CharReader reader(bytes, bits == InputBits::kEightBit);
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.read_line()) lines.push_back(*line);
  return lines;
}

// `bits` comes last and has a default, so the 7-bit rows can leave it out.
struct ReaderCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
  InputBits bits = InputBits::kSevenBit;
};

std::vector<ReaderCase> dos_rule_cases() {
  constexpr InputBits k8 = InputBits::kEightBit;
  const std::string x255(255, 'x');
  const std::string accents255(255, '\xe9');
  // Every byte that 8-bit text keeps, in one line.
  std::string kept;
  // Starting at 1 leaves out NUL. 252 bytes remain, and with the line feed the line has 253
  // characters, within the 255 of one piece, so it must come back whole.
  for (int c = 1; c < 0x100; ++c)
    if (c != '\n' && c != '\r' && c != 0x1A) kept += static_cast<char>(c);
  // A literal is split after a hex escape because the escape would take in a following letter such
  // as b or c as one more digit. Inputs with a NUL inside give their length, as the string would
  // otherwise stop there.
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
      {"8-bit: top bit kept", "\xc1\xe2\n", {"\xc1\xe2\n"}, k8},
      {"8-bit: utf-8 and cr lf", "caf\xc3\xa9\r\n\xe2\x82\xac\r\n", {"caf\xc3\xa9\n", "\xe2\x82\xac\n"}, k8},
      {"8-bit: every byte but nul, cr, lf and ctrl-z kept", kept + "\n", {kept + "\n"}, k8},
      {"8-bit: 0x8a ends no line",
       "a\x8a"
       "b\n",
       {"a\x8a"
        "b\n"},
       k8},
      {"8-bit: 0x9a ends no text",
       "a\x9a"
       "b\n",
       {"a\x9a"
        "b\n"},
       k8},
      {"8-bit: 0x80 and 0x8d kept",
       "a\x80\x8d"
       "b\n",
       {"a\x80\x8d"
        "b\n"},
       k8},
      {"8-bit: nul and cr dropped",
       std::string("\xff\0b\r\xff\n", 6),
       {"\xff"
        "b\xff\n"},
       k8},
      {"8-bit: ctrl-z ends the text",
       "a\n\xe9\x1a"
       "c\nd\n",
       {"a\n", "\xe9"},
       k8},
      {"8-bit: 255 then a lone lf", accents255 + "\n", {accents255, "\n"}, k8},
      {"8-bit: long line in pieces",
       accents255 + accents255 + "\x8a\n",
       {accents255, accents255, "\x8a\n"},
       k8},
      {"8-bit: dropped bytes do not count",
       std::string(100, '\r') + accents255 + "\n",
       {accents255, "\n"},
       k8},
  };
}

TEST(DosReader, ReadsLinesByTheDosRules) {
  testing_support::at_every_level([] {
    for (const ReaderCase& c : dos_rule_cases()) {
      // 254, 255 and 256 lie around the piece limit, the smallest sizes make a piece wait over
      // many reads, and 1 << 16 takes each input in one read.
      for (std::size_t read_size : {1, 2, 3, 7, 254, 255, 256, 1 << 16}) {
        EXPECT_EQ(lines_of(c.input, read_size, c.bits), c.lines) << c.name << ", read size " << read_size;
      }
    }
  });
}

// The rules that a reader reads by.
constexpr InputBits kBothRules[] = {InputBits::kSevenBit, InputBits::kEightBit};

const char* name(InputBits bits) { return bits == InputBits::kEightBit ? "8-bit" : "7-bit"; }

// `size` bytes of the top half, 0x80 to 0xFF, over and over.
std::string top_half_bytes(std::size_t size) {
  std::string bytes(size, ' ');
  // In 7-bit text the byte at 10, 0x8A, becomes a line feed and the one at 26, 0x9A, ends the
  // text. In 8-bit text the whole run is part of one line.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0x80 + i % 0x80);
  return bytes;
}

TEST(DosReader, AgreesWithTheReferenceOnRandomInput) {
  testing_support::at_every_level([] {
    for (InputBits bits : kBothRules) {
      SCOPED_TRACE(name(bits));
      // Seeded anew for each rule, so both rules meet the same read sizes for the same seeds.
      std::mt19937 rng(7);
      for (std::uint32_t seed = 0; seed < 300; ++seed) {
        // Now and then a last line of hundreds of characters, whose pieces
        // wait for the next window: plain letters, or bytes of the top half.
        std::string input = testing_support::random_log(seed, 40) +
                            std::string(seed % 7 == 0 ? 700 : 0, 'z') +
                            top_half_bytes(seed % 7 == 3 ? 700 : 0);
        std::vector<std::string> expected = reference_lines(input, bits);
        // Every third seed reads 1 to 8 bytes at a time, the others 1 to 600. Even the largest
        // read is shorter than the 700-byte tails, so a tail always spans several reads.
        std::size_t read_size = 1 + rng() % (seed % 3 == 0 ? 8 : 600);
        ASSERT_EQ(lines_of(input, read_size, bits), expected)
            << "seed " << seed << ", read size " << read_size;
      }
    }
  });
}

TEST(DosReader, EveryReadSizeOnOneAwkwardInput) {
  testing_support::at_every_level([] {
    // A long line of the top half's bytes, which 7-bit text cuts short at
    // 0x9A, and 8-bit text reads whole, as pieces.
    std::string input = testing_support::random_log(99, 60) + "tail\r" + std::string(300, 'y') +
                        top_half_bytes(384) +
                        "\x1a"
                        "after";
    for (InputBits bits : kBothRules) {
      std::vector<std::string> expected = reference_lines(input, bits);
      for (std::size_t read_size = 1; read_size <= 700; ++read_size)
        ASSERT_EQ(lines_of(input, read_size, bits), expected) << name(bits) << ", read size " << read_size;
    }
  });
}

TEST(DosReader, FailedReadEndsInputAndIsRemembered) {
  MemorySource source("a\nb", 1, EIO);
  DosReader reader(source, 1);
  EXPECT_EQ(reader.next_window().view(), "a\n");
  EXPECT_EQ(reader.error(), 0);
  // This call already meets the failure: "b" has no line feed, so it is carried until a read
  // returns 0 bytes, and is then handed out as the last piece.
  EXPECT_EQ(reader.next_window().view(), "b");
  EXPECT_TRUE(reader.next_window().empty());
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_TRUE(reader.next_window().empty());
}

TEST(DosReader, ReadsNothingMoreAfterTheEnd) {
  const std::string input = "a\x1a" + std::string(100, 'b');
  MemorySource source(input, 2);
  DosReader reader(source, 2);
  EXPECT_EQ(reader.next_window().view(), "a");
  EXPECT_TRUE(reader.next_window().empty());
  EXPECT_TRUE(reader.next_window().empty());
  // The first read brings both "a" and the Ctrl-Z, which ends the text. Later calls return before
  // asking the source again, so the bytes behind it stay unread.
  EXPECT_EQ(source.reads(), 1u);
}

}  // namespace
}  // namespace textio
