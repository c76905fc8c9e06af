/*
 * Runs DosReader over hand-written tables and seeded random bytes, and compares its line pieces,
 * its remembered error and its report on the bytes after a Ctrl-Z with what is expected. Tables
 * carry their expected pieces; for random input reference::CharReader computes them from the same
 * bytes. lines_of and reference_lines bring both sides to vectors of strings, so that one
 * comparison covers the text and where it is cut. Inputs are repeated over many read sizes, which
 * must not change the result. Where read_after_ctrl_z is checked, the pieces are drained first,
 * since it reports on what follows the text.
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
#include "stream_harness.h"
#include "textio/memory_stream.h"

namespace textio {
namespace {

// The pieces of the reader's windows: a window that cut a piece would show
// here as a piece too short.
std::vector<std::string> lines_of(std::string_view bytes, std::size_t read_size,
                                  InputBits bits = InputBits::kSevenBit,
                                  CarriageReturns crs = CarriageReturns::kDropped) {
  MemorySource source(bytes, read_size);
  DosReader reader(source, read_size, bits, crs);
  return testing_support::line_pieces(reader);
}

// Asks the model for one piece after another until it returns no value. It takes the same rules as
// lines_of but no read size, so one expected result serves every read size of a test.
std::vector<std::string> reference_lines(std::string_view bytes, InputBits bits = InputBits::kSevenBit,
                                         CarriageReturns crs = CarriageReturns::kDropped) {
  reference::CharReader reader(bytes, bits == InputBits::kEightBit, crs == CarriageReturns::kEndLines);
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.read_line()) lines.push_back(*line);
  return lines;
}

struct ReaderCase {
  const char* name;
  std::string input;
  // The expected pieces, each with its line feed if it has one; a line longer than a piece takes
  // several entries.
  std::vector<std::string> lines;
  InputBits bits = InputBits::kSevenBit;
};

// Cases for CarriageReturns::kDropped; under kEndLines some of them would give other lines, such
// as the CR inside a line.
std::vector<ReaderCase> dos_rule_cases() {
  constexpr InputBits k8 = InputBits::kEightBit;
  // A piece holds at most 255 characters, its line feed included: 254 and a line feed make one
  // piece, while 255 leave the line feed to a piece of its own.
  const std::string x255(255, 'x');
  const std::string accents255(255, '\xe9');
  // Every byte that 8-bit text keeps, in one line.
  std::string kept;
  // Of the values 1 to 255 three are left out, so the line has 252 characters and, with its line
  // feed, still fits one piece.
  for (int c = 1; c < 0x100; ++c)
    if (c != '\n' && c != '\r' && c != 0x1A) kept += static_cast<char>(c);
  // In 7-bit text a byte is judged after its top bit is cleared: 0xC1 becomes 0x41, 'A', 0x8A a
  // line feed, 0x8D a CR, 0x9A a Ctrl-Z and 0x80 a NUL. Literals are split after a hex escape
  // because a following letter such as 'b' would be taken as a further hex digit.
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
      // Tiny reads split the input nearly everywhere, 254 to 256 lie around the length of a piece,
      // and 1 << 16 is larger than any input of the table.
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
  // Byte 10 of each round of 128 is 0x8A and byte 26 is 0x9A: 7-bit text meets a line feed and
  // then its end there, while 8-bit text reads one unbroken line.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(0x80 + i % 0x80);
  return bytes;
}

TEST(DosReader, AgreesWithTheReferenceOnRandomInput) {
  testing_support::at_every_level([] {
    for (InputBits bits : kBothRules) {
      SCOPED_TRACE(name(bits));
      // Seeded anew for each rule, so that both rules meet the same inputs with the same read
      // sizes.
      std::mt19937 rng(7);
      for (std::uint32_t seed = 0; seed < 300; ++seed) {
        // Now and then a last line of hundreds of characters, whose pieces
        // wait for the next window: plain letters, or bytes of the top half.
        std::string input = testing_support::random_log(seed, 40) +
                            std::string(seed % 7 == 0 ? 700 : 0, 'z') +
                            top_half_bytes(seed % 7 == 3 ? 700 : 0);
        std::vector<std::string> expected = reference_lines(input, bits);
        // Every third seed reads 1 to 8 bytes at a time, the others 1 to 600, which can be more
        // than two pieces.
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
      // The sizes run from a single byte to past two whole pieces, so the cut between two reads is
      // tried at many places of a line.
      for (std::size_t read_size = 1; read_size <= 700; ++read_size)
        ASSERT_EQ(lines_of(input, read_size, bits), expected) << name(bits) << ", read size " << read_size;
    }
  });
}

// A failing source ends the text as the end of input does; the caller learns the difference from
// error() alone.
TEST(DosReader, FailedReadEndsInputAndIsRemembered) {
  MemorySource source("a\nb", 1, EIO);
  DosReader reader(source, 1);
  EXPECT_EQ(reader.next_window().view(), "a\n");
  // At one byte a read, the first line is complete before the source reaches its failure, so no
  // error shows yet.
  EXPECT_EQ(reader.error(), 0);
  // What was read before the failure is not lost: it comes out as a last line without a line feed.
  EXPECT_EQ(reader.next_window().view(), "b");
  EXPECT_TRUE(reader.next_window().empty());
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_TRUE(reader.next_window().empty());
}

// The first read of two bytes brings the 'a' and the Ctrl-Z. Asking for more windows must then
// leave the hundred bytes behind it unread, so the source counts one read.
TEST(DosReader, ReadsNothingMoreAfterTheEnd) {
  const std::string input = "a\x1a" + std::string(100, 'b');
  MemorySource source(input, 2);
  DosReader reader(source, 2);
  EXPECT_EQ(reader.next_window().view(), "a");
  EXPECT_TRUE(reader.next_window().empty());
  EXPECT_TRUE(reader.next_window().empty());
  EXPECT_EQ(source.reads(), 1u);
}

// Cases for CarriageReturns::kEndLines. A line feed ends a line; a CR ends one, and comes out as a
// line feed, only if no line feed stands beside it on either side, NULs between them not counting.
// So "\r\n\r" is one line end, as both CRs touch the line feed, and "\r\r\n" is two, as the first
// CR touches only another CR.
std::vector<ReaderCase> cr_line_end_cases() {
  constexpr InputBits k8 = InputBits::kEightBit;
  const std::string x255(255, 'x');
  // Longer than the reads of up to 256 bytes, so that a CR and the line feed beyond the NULs
  // arrive in different reads and must still be taken as one line end.
  const std::string nuls300(300, '\0');
  using namespace std::string_literals;
  // The s suffix keeps the length of a literal with a NUL in it; made from a plain pointer, the
  // string would stop at the first NUL.
  return {
      {"cr, cr lf and lf cr", "a\rb\r\nc\n\rd", {"a\n", "b\n", "c\n", "d"}},
      {"two crs are two line ends", "a\r\rb", {"a\n", "\n", "b"}},
      {"cr alone", "\r", {"\n"}},
      {"cr first", "\rb", {"\n", "b"}},
      {"cr at the end of input", "a\r", {"a\n"}},
      {"cr and nuls at the end of input", "a\r\0\0"s, {"a\n"}},
      {"cr lf alone", "\r\n", {"\n"}},
      {"lf cr alone", "\n\r", {"\n"}},
      {"cr between line feeds", "\n\r\n", {"\n", "\n"}},
      {"cr cr lf", "\r\r\n", {"\n", "\n"}},
      {"cr lf cr", "\r\n\r", {"\n"}},
      {"cr lf lf", "a\r\n\nb", {"a\n", "\n", "b"}},
      {"nul between cr and lf", "a\r\0\nb"s, {"a\n", "b"}},
      {"nul between lf and cr", "a\n\0\rb"s, {"a\n", "b"}},
      {"nuls between cr and lf", "a\r" + nuls300 + "\nb", {"a\n", "b"}},
      {"nuls after a cr", "a\r" + nuls300 + "b", {"a\n", "b"}},
      {"nuls before a cr", "a" + nuls300 + "\rb", {"a\n", "b"}},
      {"0x8d is a cr",
       "a\x8d"
       "b",
       {"a\n", "b"}},
      {"0x8d 0x8a is cr lf",
       "a\x8d\x8a"
       "b",
       {"a\n", "b"}},
      {"0x80 is a nul", "a\r\x80\nb", {"a\n", "b"}},
      {"cr before the ctrl-z",
       "a\r\x1a"
       "b",
       {"a\n"}},
      {"cr and nul before the ctrl-z", "a\r\0\x1a"s, {"a\n"}},
      {"cr before 0x9a",
       "a\r\x9a"
       "b\r",
       {"a\n"}},
      {"cr after the ctrl-z", "a\x1a\rb", {"a"}},
      {"cr ends a long line", x255 + "\r" + x255 + "y\r", {x255, "\n", x255, "y\n"}},
      {"crs in a long line", x255 + "\r\r", {x255, "\n", "\n"}},
      {"8-bit: 0x8d is text",
       "a\x8d"
       "b\r",
       {"a\x8d"
        "b\n"},
       k8},
      {"8-bit: 0x8a is no line feed",
       "a\r\x8a"
       "b",
       {"a\n",
        "\x8a"
        "b"},
       k8},
      {"8-bit: 0x80 is no nul", "a\r\x80\nb", {"a\n", "\x80\n", "b"}, k8},
      {"8-bit: cr lf", "\xe9\r\n\xe9\r", {"\xe9\n", "\xe9\n"}, k8},
  };
}

TEST(DosReader, CrsEndLinesWhereNoLineFeedStandsBeside) {
  testing_support::at_every_level([] {
    for (const ReaderCase& c : cr_line_end_cases()) {
      // The model reads them so too.
      ASSERT_EQ(reference_lines(c.input, c.bits, CarriageReturns::kEndLines), c.lines) << c.name;
      // At one byte a read, what stands after a CR is not yet there when the CR arrives, so
      // whether it ends a line is settled by a later read or by the end.
      for (std::size_t read_size : {1, 2, 3, 7, 254, 255, 256, 1 << 16}) {
        EXPECT_EQ(lines_of(c.input, read_size, c.bits, CarriageReturns::kEndLines), c.lines)
            << c.name << ", read size " << read_size;
      }
    }
  });
}

// Random bytes, most of them those that the rules of CRs, line feeds, NULs
// and Ctrl-Z are about, in both the 7-bit and the 8-bit forms; now and then
// a run of letters over a piece long, or of NULs over a read long.
std::string awkward_bytes(std::mt19937& rng, std::size_t size) {
  // CR and line feed stand here twice, which makes each of them two picks in ten. The draw below
  // is taken modulo 10, the size of this array, and must change with it.
  static constexpr char kAlphabet[] = {'\r', '\n', '\0', '\x8d', '\x8a', '\x80', 'a', 'b', '\r', '\n'};
  std::string bytes;
  // The size is a lower bound: a run of letters added last can carry the string up to 598 bytes
  // past it.
  while (bytes.size() < size) {
    // Of 1024 values one gives 0x1A and one 0x9A, eight a run of 200 to 599 letters and eight a
    // run of up to 99 NULs. The two ends of text are rare because nothing after them is read as
    // lines.
    const std::uint32_t pick = rng() % 1024;
    if (pick == 0)
      bytes += '\x1a';
    else if (pick == 1)
      bytes += '\x9a';
    else if (pick < 10)
      bytes += std::string(200 + rng() % 400, 'z');
    else if (pick < 18)
      bytes += std::string(rng() % 100, '\0');
    else
      bytes += kAlphabet[rng() % 10];
  }
  return bytes;
}

constexpr CarriageReturns kBothCrs[] = {CarriageReturns::kDropped, CarriageReturns::kEndLines};

const char* name(CarriageReturns crs) {
  return crs == CarriageReturns::kEndLines ? "crs end lines" : "crs dropped";
}

// The reader's pieces and what it tells after a Ctrl-Z, against the model.
void expect_as_the_model(std::string_view input, std::size_t read_size, InputBits bits, CarriageReturns crs) {
  MemorySource source(input, read_size);
  DosReader reader(source, read_size, bits, crs);
  // Draining the pieces brings the reader to the end of its text, which the question after the
  // Ctrl-Z needs. A failed ASSERT leaves only this function, and the caller's loops go on.
  ASSERT_EQ(testing_support::line_pieces(reader), reference_lines(input, bits, crs))
      << name(bits) << ", " << name(crs) << ", read size " << read_size;
  const AfterCtrlZ after = reader.read_after_ctrl_z();
  // The model is not told the CR rule: whether CRs end lines has no bearing on the count after the
  // Ctrl-Z or on whether text is found there.
  const auto [bytes, holds_text] = reference::after_ctrl_z(input, bits == InputBits::kEightBit);
  ASSERT_EQ(after.bytes, bytes) << name(bits) << ", " << name(crs) << ", read size " << read_size;
  ASSERT_EQ(after.holds_text, holds_text) << name(bits) << ", " << name(crs) << ", read size " << read_size;
}

TEST(DosReader, AgreesWithTheReferenceOnAwkwardBytes) {
  testing_support::at_every_level([] {
    std::mt19937 rng(25);
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const std::string input = awkward_bytes(rng, 1 + rng() % 1500);
      std::vector<std::size_t> read_sizes;
      for (std::size_t size = 1; size <= 24; ++size) read_sizes.push_back(size);
      // With the 24 small sizes this makes 30 read sizes a round, each tried under the four pairs
      // of rules. These six lie between 25 and 1624 bytes, so some may take a whole input in one
      // read.
      for (int k = 0; k < 6; ++k) read_sizes.push_back(25 + rng() % 1600);
      for (InputBits bits : kBothRules)
        for (CarriageReturns crs : kBothCrs)
          for (std::size_t read_size : read_sizes) expect_as_the_model(input, read_size, bits, crs);
    }
  });
}

TEST(DosReader, EveryReadSizeOnAwkwardBytes) {
  testing_support::at_every_level([] {
    std::mt19937 rng(8);
    // Long enough to cross reads of every size up to a piece and beyond.
    std::string input = awkward_bytes(rng, 3000);
    // Neither 7-bit nor 8-bit text may end inside the long part, so its Ctrl-Zs, in both forms,
    // become CRs and the length stays as it was.
    for (char& c : input)
      if (c == '\x1a' || c == '\x9a') c = '\r';
    // The CR before the Ctrl-Z has a line feed only beyond the end of the text, which must not
    // count as standing beside it: the CR still ends a line.
    input += "\r\x1a\r\n" + awkward_bytes(rng, 400);
    for (InputBits bits : kBothRules)
      for (std::size_t read_size = 1; read_size <= 700; ++read_size)
        expect_as_the_model(input, read_size, bits, CarriageReturns::kEndLines);
  });
}

// Reads shorter than the reader asks for, down to one byte, the last one
// included: the text as the model reads it, and not one read after the
// first end, though the source would then deliver more; its failure, or
// a shrunk file's, is remembered.
TEST(DosReader, ShortReadsOfAnySizeAndNoReadAfterTheFirstEnd) {
  std::vector<ReaderCase> cases = dos_rule_cases();
  // The returned vector lives until the loop is over, so its cases can be moved out instead of
  // copied.
  for (ReaderCase& c : cr_line_end_cases()) cases.push_back(std::move(c));
  const std::vector<std::vector<std::size_t>> read_sizes = {{1}, {2}, {1, 3, 64}, {255, 1}, {1 << 16}};
  testing_support::at_every_level([&] {
    for (const ReaderCase& c : cases)
      for (CarriageReturns crs : kBothCrs)
        for (const std::vector<std::size_t>& sizes : read_sizes)
          for (std::size_t asked : {std::size_t{1}, std::size_t{300}, DosReader::kDefaultReadSize})
            for (int error : {0, EIO, kFileShrank}) {
              SCOPED_TRACE(std::string(c.name) + ", " + name(crs) + ", first read size " +
                           std::to_string(sizes[0]) + ", asked " + std::to_string(asked) + ", error " +
                           std::to_string(error));
              // Text waits behind the end, so a reader that asked once more would get further
              // lines and not merely another empty read.
              testing_support::ScriptedSource source(
                  c.input, {.read_sizes = sizes, .error = error, .after_end = "b\nmore\n"});
              DosReader reader(source, asked, c.bits, crs);
              // The lines in a table hold for one CR rule only; here both rules are tried, so the
              // model supplies them.
              EXPECT_EQ(testing_support::line_pieces(reader), reference_lines(c.input, c.bits, crs));
              EXPECT_TRUE(reader.next_window().empty());
              // Its result is not needed. The call reads on to the source's end where a Ctrl-Z
              // stopped the text earlier, and must read nothing where the end was already met.
              reader.read_after_ctrl_z();
              EXPECT_EQ(source.reads_after_end(), 0u);
              // A Ctrl-Z ends the text before the source ends: its failure
              // is then found by the read to its end.
              EXPECT_EQ(reader.error(), error);
            }
  });
}

struct TailCase {
  const char* name;
  std::string input;
  // The count takes in every byte after the first Ctrl-Z, padding too. Text is any byte but CR,
  // line feed, NUL and Ctrl-Z, judged by the rule of the bits.
  AfterCtrlZ after;
  InputBits bits = InputBits::kSevenBit;
};

TEST(DosReader, TellsWhatFollowedTheCtrlZ) {
  using namespace std::string_literals;
  constexpr InputBits k8 = InputBits::kEightBit;
  // In "text after padding" 300 NULs, CR LF, the 'b' and another CR LF make 305 bytes, and the 'b'
  // alone makes them text. The bytes 0x8D, 0x8A, 0x80 and 0x9A are padding with the top bit
  // cleared, but text in 8-bit form.
  const std::vector<TailCase> cases = {
      {"no ctrl-z", "a\nb\n", {0, false}},
      {"ctrl-z last", "a\n\x1a", {0, false}},
      {"padding", "a\n\x1a\r\n\0\x1a\x1a"s, {5, false}},
      {"text",
       "a\n\x1a"
       "b",
       {1, true}},
      {"text after padding", "a\n\x1a" + std::string(300, '\0') + "\r\nb\r\n", {305, true}},
      {"7-bit padding", "a\x1a\x8d\x8a\x80\x9a", {4, false}},
      {"8-bit: those bytes are text", "a\x1a\x8d\x8a\x80\x9a", {4, true}, k8},
      {"7-bit: 0x9a ends the text",
       "a\x9a"
       "bc",
       {2, true}},
      {"8-bit: 0x9a ends no text",
       "a\x9a"
       "bc",
       {0, false},
       k8},
      {"7-bit: 0xe2 is text", "a\x1a\xe2", {1, true}},
      {"a long tail", "a\x1a" + std::string(100000, 'x'), {100000, true}},
      {"ctrl-z before a long line", std::string(600, 'x') + "\x1a" + std::string(600, 'y'), {600, true}},
      {"ctrl-z in a long line of nuls",
       "a" + std::string(600, '\0') + "\x1a" + std::string(600, '\0'),
       {600, false}},
  };
  testing_support::at_every_level([&] {
    // The tail of 100000 bytes is longer than the largest read size, so its count has to be summed
    // over several reads.
    for (const TailCase& c : cases)
      for (CarriageReturns crs : kBothCrs)
        for (std::size_t read_size : {1, 2, 3, 7, 255, 256, 1 << 16}) {
          MemorySource source(c.input, read_size);
          DosReader reader(source, read_size, c.bits, crs);
          // The pieces themselves are not looked at here; they are read to bring the reader to the
          // Ctrl-Z.
          testing_support::line_pieces(reader);
          const AfterCtrlZ after = reader.read_after_ctrl_z();
          EXPECT_EQ(after.bytes, c.after.bytes) << c.name << ", " << name(crs) << ", read size " << read_size;
          EXPECT_EQ(after.holds_text, c.after.holds_text)
              << c.name << ", " << name(crs) << ", read size " << read_size;
          // The source was read to its end.
          int error = 0;
          char byte;
          EXPECT_EQ(source.read(&byte, 1, error), 0u) << c.name;
        }
  });
}

TEST(DosReader, RemembersAFailedReadAfterTheCtrlZ) {
  MemorySource source(
      "a\x1a"
      "bc",
      1, EIO);
  DosReader reader(source, 1);
  EXPECT_EQ(reader.next_window().view(), "a");
  EXPECT_TRUE(reader.next_window().empty());
  // Reading stopped at the Ctrl-Z, two bytes short of the failure, so there is nothing to report
  // yet.
  EXPECT_EQ(reader.error(), 0);
  const AfterCtrlZ after = reader.read_after_ctrl_z();
  // Bytes delivered before the failure are still counted and judged.
  EXPECT_EQ(after.bytes, 2u);
  EXPECT_TRUE(after.holds_text);
  EXPECT_EQ(reader.error(), EIO);
}

}  // namespace
}  // namespace textio
