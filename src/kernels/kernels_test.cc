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

// A text with the kernels' slack after it, filled with `poison`: a byte that
// would change the answer if a kernel let the slack count.
struct Padded {
  Padded(std::string_view text, char poison)
      : bytes(std::string(text) + std::string(kSlack, poison)), size(text.size()) {}
  char* data() { return bytes.data(); }
  std::string bytes;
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
const std::size_t kLineFeedFoundAtStartUp = active().find_line_feed(kStartUpText, 5);

TEST(Kernels, WorkWhileTheStaticsAreMade) { EXPECT_EQ(kLineFeedFoundAtStartUp, 2u); }

TEST(Kernels, TheLevelChosenAtStartUpIsTheBestOne) {
  ASSERT_FALSE(levels().empty());
  EXPECT_EQ(levels().front(), Level::kPlain);
  EXPECT_EQ(active().level, levels().back());
  EXPECT_FALSE(use(static_cast<Level>(99)));
}

TEST(FindUnclean, FindsTheFirstUncleanByteAtEveryOffset) {
  at_every_level([] {
    for (unsigned char bad : {0x00, 0x0D, 0x1A, 0x80, 0xFF, 0x8A}) {
      for (std::size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200}) {
        for (std::size_t at = 0; at <= size; ++at) {
          std::string text(size, 'a');
          if (at < size) text[at] = static_cast<char>(bad);
          if (at + 1 < size) text[size - 1] = '\r';  // A later hit must not win.
          Padded padded(text, '\r');
          ASSERT_EQ(active().find_unclean(padded.data(), size), at) << int(bad) << " " << size << " " << at;
        }
      }
    }
    std::string clean;
    for (int c = 1; c < 0x80; ++c)
      if (c != 0x0D && c != 0x1A) clean += static_cast<char>(c);
    Padded padded(clean + clean, '\0');
    EXPECT_EQ(active().find_unclean(padded.data(), padded.size), padded.size);
  });
}

TEST(CleanCopy, AgreesWithAByteAtATimeCleaning) {
  at_every_level([] {
    std::mt19937 rng(5);
    for (int round = 0; round < 3000; ++round) {
      std::string raw = random_bytes(rng, rng() % 300);
      // Runs of clean text between the awkward bytes, as in a real log.
      if (round % 3 == 0) raw.insert(rng() % (raw.size() + 1), std::string(rng() % 100, 'c'));
      std::string want;
      bool want_ended = false;
      for (char c : raw) {
        unsigned char b = static_cast<unsigned char>(c) & 0x7F;
        if (b == 0x1A) {
          want_ended = true;
          break;
        }
        if (b != 0 && b != 0x0D) want += static_cast<char>(b);
      }
      Padded text(raw, '\r');
      // What lies past what it writes is left alone or written over, never
      // counted: the buffer starts full of a byte that cleaning never keeps.
      std::string out(raw.size() + kSlack, '\r');
      bool ended = false;
      std::size_t kept = active().clean_copy(text.data(), text.size, out.data(), ended);
      ASSERT_EQ(out.substr(0, kept), want) << "round " << round;
      ASSERT_EQ(ended, want_ended) << "round " << round;
      ASSERT_EQ(text.bytes.substr(0, raw.size()), raw) << "the input is left as it was";
    }
  });
}

TEST(ExpandLineFeeds, PutsACrBeforeEveryLineFeedAndReadsNoFurther) {
  at_every_level([] {
    std::mt19937 rng(13);
    for (int round = 0; round < 3000; ++round) {
      std::string text(rng() % 300, 'x');
      for (std::size_t n = rng() % 12; n > 0 && !text.empty(); --n) text[rng() % text.size()] = '\n';
      if (round % 7 == 0) text.assign(rng() % 100, '\n');
      std::string want;
      for (char c : text) {
        if (c == '\n') want += '\r';
        want += c;
      }
      // Exactly the text, with nothing after it to read.
      std::vector<char> exact(text.begin(), text.end());
      std::string out(2 * text.size() + kSlack, '?');
      std::size_t written = active().expand_line_feeds(exact.data(), exact.size(), out.data());
      ASSERT_EQ(out.substr(0, written), want) << "round " << round;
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
      if (size >= 64) {
        std::uint64_t want = 0;
        for (std::size_t i = 0; i < 64; ++i) want |= std::uint64_t{text[i] == '\n'} << i;
        ASSERT_EQ(active().line_feeds_of_64(padded.data()), want) << "round " << round;
      }
      const std::size_t limit = size == 0 ? 0 : rng() % (size + 1);
      ASSERT_EQ(active().find_line_feed(padded.data(), limit), std::min(text.find('\n'), limit))
          << "round " << round << ", limit " << limit;
      ASSERT_EQ(active().find_last_line_feed(padded.data(), limit), text.substr(0, limit).rfind('\n'))
          << "round " << round << ", limit " << limit;
    }
  });
}

TEST(SameShortText, EveryLengthAndEveryDifferingByte) {
  at_every_level([] {
    for (std::size_t size = 0; size <= 255; ++size) {
      std::string a(size, 'x');
      for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<char>('a' + i % 26);
      std::string b = a;
      ASSERT_TRUE(active().same_short_text(a.data(), b.data(), size)) << size;
      for (std::size_t at = 0; at < size; ++at) {
        b[at] ^= 0x20;
        ASSERT_FALSE(active().same_short_text(a.data(), b.data(), size)) << size << " " << at;
        b[at] ^= 0x20;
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
