#include "kernels/kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/line_hash.h"
#include "kernels/words.h"
#include "levels.h"
#include "textio/pieces.h"

namespace kernels {
namespace {

using testing_support::at_every_level;

// A text with the kernels' slack after it, filled with `poison`: a byte that
// would change the answer if a kernel let the slack count.
struct Padded {
  Padded(std::string_view text, char poison) : buffer(text.size()), size(text.size()) {
    std::copy(text.begin(), text.end(), buffer.data());
    std::fill(buffer.data() + size, buffer.data() + size + kSlack, poison);
  }
  char* data() { return buffer.data(); }
  PaddedText text() const { return buffer.text(0, size); }
  std::string bytes() const { return std::string(buffer.data(), size + kSlack); }
  PaddedBuffer buffer;
  std::size_t size;
};

// Bytes drawn mostly from clean text, with every awkward byte now and then.
std::string random_bytes(std::mt19937& rng, std::size_t size) {
  static const char kAwkward[] = {'\0', '\r', '\n', '\x1a', '\x80', '\x8a', '\x8d', '\x9a', '\xc1', '\xff'};
  std::string text(size, 'x');
  for (char& c : text) {
    std::uint32_t r = rng() % 64;
    c = r < sizeof kAwkward ? kAwkward[r] : static_cast<char>(' ' + rng() % 95);
  }
  return text;
}

// A kernel called while the statics of the program are made, maybe before
// the level is chosen: it must find a table that works.
constexpr char kStartUpText[2 * kSlack] = "ab\ncd";
const std::size_t kLineFeedFoundAtStartUp =
    active().find_line_feed(PaddedText::within(kStartUpText, 5, sizeof kStartUpText));

TEST(Kernels, WorkWhileTheStaticsAreMade) { EXPECT_EQ(kLineFeedFoundAtStartUp, 2u); }

TEST(Kernels, TheLevelChosenAtStartUpIsTheBestOne) {
  ASSERT_FALSE(levels().empty());
  EXPECT_EQ(levels().front(), Level::kPlain);
  EXPECT_EQ(active().level, levels().back());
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
  for (const Case& c : cases) EXPECT_EQ(levels_for(c.features), c.levels) << c.processor;
}

// The two text rules of the cleaning kernels, and what each does a byte at a
// time.
struct TextRule {
  const char* name;
  bool keep_top_bit;

  const Cleaning& kernels() const { return keep_top_bit ? active().eight_bit : active().seven_bit; }
  unsigned char as_read(char c) const {
    const unsigned char byte = static_cast<unsigned char>(c);
    return keep_top_bit ? byte : byte & 0x7F;
  }
  bool clean(char c) const {
    const unsigned char byte = static_cast<unsigned char>(c);
    return (keep_top_bit || byte < 0x80) && byte != 0x00 && byte != 0x0D && byte != 0x1A;
  }
};
constexpr TextRule kRules[] = {{"7-bit", false}, {"8-bit", true}};

// The bytes that the two rules take apart, and NUL, CR and Ctrl-Z.
constexpr unsigned char kRuleBytes[] = {0x00, 0x0D, 0x1A, 0x80, 0x8A, 0x8D, 0x9A, 0xFF};

// Sizes about each width that a level works in: a word, 16, 32, 64 and 128.
constexpr std::size_t kSizesAboutEachWidth[] = {0,  1,  3,  4,  5,  7,  8,   9,   15,  16, 17,
                                                31, 32, 33, 63, 64, 65, 127, 128, 129, 200};

std::size_t find_unclean_bytewise(const TextRule& rule, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && rule.clean(text[at])) ++at;
  return at;
}

struct Cleaned {
  std::string text;
  bool ended = false;
  bool operator==(const Cleaned&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cleaned& cleaned) {
  out << (cleaned.ended ? "ended after" : "not ended after");
  for (char c : cleaned.text) out << ' ' << int(static_cast<unsigned char>(c));
  return out;
}

Cleaned clean_bytewise(const TextRule& rule, std::string_view raw) {
  Cleaned cleaned;
  for (char c : raw) {
    const unsigned char byte = rule.as_read(c);
    if (byte == 0x1A) {
      cleaned.ended = true;
      break;
    }
    if (byte != 0x00 && byte != 0x0D) cleaned.text += static_cast<char>(byte);
  }
  return cleaned;
}

// The rule's cleaning copy at the level in use. Past the text lie bytes that
// it would keep, which must not count; past the room for what it writes,
// CRs, which it never keeps, so that a count too high shows.
Cleaned clean_copy(const TextRule& rule, std::string_view raw) {
  Padded text(raw, 'S');
  std::string out(raw.size() + kSlack, '\r');
  Cleaned cleaned;
  const std::size_t kept = rule.kernels().clean_copy(
      text.text(), PaddedOutput::within(out.data(), raw.size(), out.size()), cleaned.ended);
  cleaned.text = out.substr(0, kept);
  EXPECT_EQ(text.bytes().substr(0, raw.size()), raw) << "the input is left as it was";
  return cleaned;
}

// Every byte that is clean text by the rule, in an order that mixes high
// and low ones within each block.
std::string clean_bytes(const TextRule& rule) {
  std::string sorted;
  for (int c = 1; c < 0x100; ++c)
    if (rule.clean(static_cast<char>(c))) sorted += static_cast<char>(c);
  std::string mixed(sorted.size(), ' ');
  for (std::size_t i = 0; i < sorted.size(); ++i) mixed[i] = sorted[i * 97 % sorted.size()];
  return mixed;
}

TEST(Cleaning, EachRuleByteAtEveryOffsetOfEveryWidth) {
  at_every_level([] {
    for (const TextRule& rule : kRules) {
      SCOPED_TRACE(rule.name);
      const std::string background = clean_bytes(rule);
      for (unsigned char byte : kRuleBytes) {
        for (std::size_t size : kSizesAboutEachWidth) {
          for (std::size_t at = 0; at <= size; ++at) {
            std::string text(size, ' ');
            for (std::size_t i = 0; i < size; ++i) text[i] = background[i % background.size()];
            if (at < size) text[at] = static_cast<char>(byte);
            if (at + 1 < size) text[size - 1] = '\r';  // A later hit must not win.
            Padded padded(text, '\r');
            ASSERT_EQ(rule.kernels().find_unclean(padded.data(), size), find_unclean_bytewise(rule, text))
                << int(byte) << " at " << at << " of " << size;
            ASSERT_EQ(clean_copy(rule, text), clean_bytewise(rule, text))
                << int(byte) << " at " << at << " of " << size;
          }
        }
      }
      // Every clean byte, twice over, is clean.
      Padded padded(background + background, '\0');
      EXPECT_EQ(rule.kernels().find_unclean(padded.data(), padded.size), padded.size);
    }
  });
}

TEST(CleanCopy, AgreesWithAByteAtATimeCleaning) {
  at_every_level([] {
    for (const TextRule& rule : kRules) {
      SCOPED_TRACE(rule.name);
      std::mt19937 rng(5);
      for (int round = 0; round < 3000; ++round) {
        std::string raw = random_bytes(rng, rng() % 300);
        // Runs of clean text between the awkward bytes, as in a real log, or
        // of accented letters, as in a Latin-1 or UTF-8 log.
        std::string run(rng() % 100, 'c');
        if (round % 3 == 1)
          for (char& c : run) c = static_cast<char>(0x80 + rng() % 0x80);
        if (round % 3 != 2) raw.insert(rng() % (raw.size() + 1), run);
        ASSERT_EQ(clean_copy(rule, raw), clean_bytewise(rule, raw)) << "round " << round;
      }
    }
  });
}

TEST(CleanCopy, BlocksWhoseQuartersAreDroppedWholeOrKeptWhole) {
  // Each 16 bytes of a 64-byte block all kept, all dropped, or one dropped
  // byte among them, in every combination: the levels that clean 16, 32 or
  // 64 bytes at a time pack the halves and quarters of a block apart. Every
  // other byte kept has its top bit set.
  at_every_level([] {
    const std::string kinds[3] = {std::string(16, 'k'), std::string(16, '\0'),
                                  std::string(7, 'k') + '\r' + std::string(8, 'k')};
    for (const TextRule& rule : kRules) {
      SCOPED_TRACE(rule.name);
      for (int combination = 0; combination < 81; ++combination) {
        for (std::size_t lead : {0, 5}) {
          std::string raw(lead, 'l');
          for (int quarter = 0, c = combination; quarter < 4; ++quarter, c /= 3) {
            std::string block = kinds[c % 3];
            for (std::size_t i = 0; i < block.size(); ++i)
              if (block[i] == 'k') block[i] = static_cast<char>(('a' + quarter * 4 + i % 4) | (i % 2) << 7);
            raw += block;
          }
          raw += "tail";
          ASSERT_EQ(clean_copy(rule, raw), clean_bytewise(rule, raw))
              << "combination " << combination << ", lead " << lead;
        }
      }
    }
  });
}

// The CR insertion of the level in use against a byte loop: the count it
// returns, every byte before that count, and nothing written before its
// output. The text is exactly its size, with nothing after it to read.
testing::AssertionResult expands_as_a_byte_loop(std::string_view text) {
  std::string want;
  for (char c : text) {
    if (c == '\n') want += '\r';
    want += c;
  }
  const std::vector<char> exact(text.begin(), text.end());
  constexpr std::size_t kGuard = 16;
  std::string out(kGuard + 2 * text.size() + kSlack, '?');
  char* const room = out.data() + kGuard;
  const std::size_t written = active().expand_line_feeds(
      exact.data(), exact.size(), PaddedOutput::within(room, 2 * exact.size(), out.size() - kGuard));
  if (written != want.size())
    return testing::AssertionFailure() << "wrote " << written << " bytes, not " << want.size();
  if (std::string_view(room, written) != want)
    return testing::AssertionFailure() << "wrote '" << std::string_view(room, written) << "'";
  if (out.substr(0, kGuard) != std::string(kGuard, '?'))
    return testing::AssertionFailure() << "wrote before its output";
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
  at_every_level([] {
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
  at_every_level([] {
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
  at_every_level([] {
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
  at_every_level([] {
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

// Where a scan stops: the header piece that holds the first match, at or
// after `from`, of a pattern wholly inside it.
struct Stop {
  std::size_t at, pattern, start, end;
  bool operator==(const Stop&) const = default;
};
constexpr Stop kNoStop = {std::string_view::npos, 0, std::string_view::npos, std::string_view::npos};

std::ostream& operator<<(std::ostream& out, const Stop& stop) {
  return out << "at " << stop.at << ", pattern " << stop.pattern << ", piece " << stop.start << " to "
             << stop.end;
}

// A piece at a time, by the rule: up to a line feed or 255 characters.
Stop naive_stop(const std::vector<std::string_view>& patterns, std::string_view text, std::size_t from) {
  for (std::size_t start = from; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end =
        std::min({lf == std::string_view::npos ? text.size() : lf + 1, start + 255, text.size()});
    if (text.substr(start, end - start).ends_with(":\n")) {
      for (std::size_t at = std::max(start, from); at < end; ++at)
        for (std::size_t k = 0; k < patterns.size(); ++k)
          if (at + patterns[k].size() <= end && text.substr(at, patterns[k].size()) == patterns[k])
            return {at, k, start, end};
    }
    start = end;
  }
  return kNoStop;
}

// The kernel's way, and where it could not see a line whole, the piece rule
// on the match it found, as the scan does.
Stop kernel_stop(const PatternSet& set, PaddedText window, std::size_t from) {
  std::size_t piece_from = from, search_from = from;
  for (;;) {
    const HeaderStop stop = active().find_header(set, window, piece_from, search_from);
    if (stop.at == std::string_view::npos) return kNoStop;
    if (stop.end != std::string_view::npos) return {stop.at, stop.pattern, stop.start, stop.end};
    const std::size_t start = textio::piece_start(window, piece_from, stop.at);
    const std::size_t end = start + textio::piece_at(window, start).size();
    if (stop.at + set.sizes[stop.pattern] <= end && window.view().substr(start, end - start).ends_with(":\n"))
      return {stop.at, stop.pattern, start, end};
    search_from = piece_from = end;
  }
}

TEST(FindHeader, StopsWhereAPieceAtATimeDoes) {
  at_every_level([] {
    const std::vector<std::vector<std::string_view>> pattern_sets = {
        {">K1ABC"},
        {"K1ABC>"},
        {">"},
        {"A>B", "B>A"},
        {"K1ABC>N0XYZ-7", "N0XYZ-7>K1ABC"},
        {"X>X", "X>X"},
        {">B:\n"},
        // Patterns of 15, 16 and more, and long ones that share a head.
        {"K1ABC-7>N0XYZ-7"},
        {"K1ABC-7>N0XYZ-77"},
        {"KABC1N0XYZ-7>KABC1N0XYZ", "N0XYZ>K1"},
        {"KABC1N0XYZ-7>KAB", "KABC1N0XYZ-7>KABC1"},
        {"KABC1N0XYZ-7>KABC1", "KABC1N0XYZ-7>KAB"}};
    std::mt19937 rng(3);
    for (const auto& patterns : pattern_sets) {
      const PatternSet set(patterns);
      for (int round = 0; round < 400; ++round) {
        // Lines mostly short, some of more than 64 and of more than 255
        // bytes, of the patterns' own bytes, many ending in ':'.
        std::string text;
        const std::size_t lines = rng() % 12;
        for (std::size_t n = 0; n < lines; ++n) {
          const std::size_t length = rng() % 4 == 0 ? rng() % 600 : rng() % 40;
          std::string line(length, '.');
          for (char& c : line) c = ">KABC1N0XYZ-7.:"[rng() % 15];
          for (std::size_t planted = rng() % 3; planted > 0 && length > 0; --planted) {
            std::string p(patterns[rng() % patterns.size()]);
            if (rng() % 4 == 0) p[rng() % p.size()] ^= 0x20;
            const std::size_t at = rng() % length;
            line.replace(at, std::min(p.size(), length - at), p.substr(0, length - at));
          }
          if (rng() % 2) line += ':';
          text += line + (n + 1 < lines || rng() % 2 ? "\n" : "");
        }
        Padded padded(text, '\n');
        // From the start, and from a piece's start within.
        std::size_t from = 0;
        if (round % 3 != 0 && !text.empty()) {
          const std::size_t lf = text.find('\n', rng() % text.size());
          from = lf == std::string::npos ? 0 : lf + 1;
        }
        ASSERT_EQ(kernel_stop(set, padded.text(), from), naive_stop(patterns, text, from))
            << "round " << round << " from " << from << ": " << text;
      }
    }
  });
}

TEST(FindHeader, NeverStopsAtAMatchThatRunsPastTheWindow) {
  at_every_level([] {
    // The window ends inside a longer buffer whose next bytes complete the
    // pattern and a header: a search that looks past the window must not
    // see it.
    const std::vector<std::vector<std::string_view>> pattern_sets = {{">K1ABC"},
                                                                     {"K1ABC-7>N0XYZ-7"},
                                                                     {"K1ABC-7>N0XYZ-77"},
                                                                     {"A>B", "B>A"},
                                                                     {"KABC1N0XYZ-7>KABC1N0XYZ", "N0XYZ>K1"}};
    for (const auto& patterns : pattern_sets) {
      const PatternSet set(patterns);
      for (std::string_view p : patterns) {
        for (std::size_t size = 1; size <= 200; ++size) {
          for (std::size_t cut = 1; cut <= p.size() && cut <= size; ++cut) {
            const std::string buffer = std::string(size - cut, '.') + std::string(p) + ":\n";
            kernels::PaddedBuffer padded(buffer.size());
            std::copy(buffer.begin(), buffer.end(), padded.data());
            ASSERT_EQ(kernel_stop(set, padded.text(0, size), 0), kNoStop)
                << p << " cut at " << cut << " of a window of " << size;
          }
        }
      }
    }
  });
}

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
  ASSERT_TRUE(use(Level::kPlain));
  ASSERT_EQ(active().level, Level::kPlain);
  std::vector<std::uint64_t> plain;
  for (const std::string& line : lines) plain.push_back(line_hash(line, 'p'));
  at_every_level([&] {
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
  at_every_level([] {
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

TEST(Words, LoadsAndMarksFollowMemoryOrderOnAnyByteOrder) {
  const char bytes[] = "\x01\x02\x03\x04\x05\x06\x07\x08";
  EXPECT_EQ(load64(bytes), 0x0807060504030201ull);
  EXPECT_EQ(load32(bytes), 0x04030201u);
  for (std::size_t at = 0; at < sizeof(Word); ++at) {
    char word[sizeof(Word)];
    std::fill(word, word + sizeof word, 'a');
    word[at] = 'z';
    Word marks = zero_bytes(load_le(word) ^ repeat('z'));
    EXPECT_EQ(first_marked(marks), at);
    EXPECT_EQ(last_marked(marks), at);
    EXPECT_EQ(gather_marks(marks), 1u << at);
    EXPECT_NE(has_zero_byte(load_le(word) ^ repeat('z')), Word{0});
    EXPECT_EQ(has_zero_byte(load_le(word) ^ repeat('q')), Word{0});
  }
}

}  // namespace
}  // namespace kernels
