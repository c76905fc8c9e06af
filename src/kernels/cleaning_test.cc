// The cleaning kernels, in both text rules, at every level.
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
  Guarded out(raw.size() + kSlack);
  std::fill(out.data(), out.data() + out.size(), '\r');
  Cleaned cleaned;
  const std::size_t kept = rule.kernels().clean_copy(
      text.text(), PaddedOutput::within(out.data(), raw.size(), out.size()), cleaned.ended);
  cleaned.text = out.bytes().substr(0, kept);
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
  at_every_level_guarded([] {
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
  at_every_level_guarded([] {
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
  at_every_level_guarded([] {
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

// What end_lines_at_crs does, a byte at a time: the text as it leaves it,
// and where it stops.
struct CrsEnded {
  std::string text;
  std::size_t at = 0;
  std::size_t unclean = 0;
  bool after_line_feed = false;
  bool operator==(const CrsEnded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CrsEnded& ended) {
  out << "stop at " << ended.at << ", unclean at " << ended.unclean
      << (ended.after_line_feed ? ", after a line feed:" : ":");
  for (char c : ended.text) out << ' ' << int(static_cast<unsigned char>(c));
  return out;
}

CrsEnded end_lines_at_crs_bytewise(const TextRule& rule, std::string_view raw) {
  CrsEnded ended{std::string(raw), raw.size(), raw.size(), false};
  auto read = [&](std::size_t i) { return rule.as_read(raw[i]); };
  bool unclean_found = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const unsigned char byte = read(i);
    const bool cr = byte == 0x0D;
    if (byte == 0x00 || byte == 0x1A || (cr && (i == 0 || i + 1 == raw.size() || read(i + 1) == 0x00))) {
      ended.at = i;
      break;
    }
    const bool lone = cr && read(i - 1) != '\n' && read(i + 1) != '\n';
    if (lone) ended.text[i] = '\n';
    if (!lone && !rule.clean(raw[i]) && !unclean_found) {
      ended.unclean = i;
      unclean_found = true;
    }
  }
  if (!unclean_found) ended.unclean = ended.at;
  ended.after_line_feed = ended.at > 0 && read(ended.at - 1) == '\n';
  return ended;
}

// The rule's kernel at the level in use. Past the text lie line feeds,
// which would change how a CR at its end is judged, were they read.
CrsEnded end_lines_at_crs(const TextRule& rule, std::string_view raw) {
  Padded text(raw, '\n');
  const CrStop stop = rule.kernels().end_lines_at_crs(text.data(), raw.size());
  EXPECT_EQ(text.bytes().substr(raw.size()), std::string(kSlack, '\n')) << "nothing past the text is written";
  return {std::string(text.data(), raw.size()), stop.at, stop.unclean, stop.after_line_feed};
}

// Text whose lines end in a CR alone, with an empty line now and then.
std::string cr_only_text(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = i % 23 == 7 || i % 61 == 8 ? '\r' : static_cast<char>('a' + i % 26);
  return text;
}

TEST(EndLinesAtCrs, EachRuleByteAtEveryOffsetOfEveryWidth) {
  at_every_level_guarded([] {
    for (const TextRule& rule : kRules) {
      SCOPED_TRACE(rule.name);
      for (unsigned char byte : {0x00, 0x0A, 0x0D, 0x1A, 0x80, 0x8A, 0x8D, 0x9A, 0xFF}) {
        for (std::size_t lead : {0, 1, 64, 127}) {
          for (std::size_t size : kSizesAboutEachWidth) {
            for (std::size_t at = 0; at <= size; ++at) {
              std::string text = std::string(lead, 'l') + cr_only_text(size);
              if (at < size) text[lead + at] = static_cast<char>(byte);
              ASSERT_EQ(end_lines_at_crs(rule, text), end_lines_at_crs_bytewise(rule, text))
                  << int(byte) << " at " << at << " of " << size << ", lead " << lead;
            }
          }
        }
      }
    }
  });
}

TEST(EndLinesAtCrs, PairsAcrossEveryBlockBoundary) {
  // Two bytes on either side of where a block of 64 ends, in CR-only text:
  // a block that holds the first may be judged whole, or byte by byte.
  const std::string pairs[] = {"\n\r", "\r\n", "\r\r", "\r\0", "\0\r", "\rx", "x\r", "\n\n"};
  at_every_level_guarded([&] {
    for (const TextRule& rule : kRules) {
      SCOPED_TRACE(rule.name);
      for (const std::string& pair : pairs) {
        for (std::size_t boundary : {64, 128, 192}) {
          for (std::size_t size :
               {boundary + 1, boundary + 2, boundary + 64, boundary + 65, boundary + 200}) {
            // Without CRs near the pair, so that only the pair decides.
            std::string text(size, 'y');
            for (std::size_t i = 5; i < size; i += 9) text[i] = '\r';
            for (std::size_t i = boundary - 3; i < boundary + 3 && i < size; ++i) text[i] = 'y';
            text.replace(boundary - 1, 2, pair);
            ASSERT_EQ(end_lines_at_crs(rule, text), end_lines_at_crs_bytewise(rule, text))
                << "pair " << int(pair[0]) << ' ' << int(pair[1]) << " at " << boundary << " of " << size;
          }
        }
      }
    }
  });
}

TEST(EndLinesAtCrs, AgreesWithAByteAtATimeJudgement) {
  at_every_level_guarded([] {
    for (const TextRule& rule : kRules) {
      SCOPED_TRACE(rule.name);
      std::mt19937 rng(13);
      for (int round = 0; round < 3000; ++round) {
        // Stretches of CR-only text between awkward bytes, some of them
        // CRs, line feeds and NULs side by side.
        std::string raw;
        while (raw.size() < 400) {
          const std::uint32_t pick = rng() % 8;
          if (pick < 4)
            raw += cr_only_text(rng() % 150);
          else if (pick < 7)
            raw += random_bytes(rng, rng() % 4);
          else
            raw += std::string(1 + rng() % 3, "\r\n\0\x8d"[rng() % 4]);
        }
        ASSERT_EQ(end_lines_at_crs(rule, raw), end_lines_at_crs_bytewise(rule, raw)) << "round " << round;
      }
    }
  });
}

}  // namespace
}  // namespace kernels
