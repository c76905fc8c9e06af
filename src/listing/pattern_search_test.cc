#include "listing/pattern_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "levels.h"

namespace listing {
namespace {

Match naive(std::string_view text, const std::vector<std::string_view>& patterns, std::size_t from) {
  Match first{std::string_view::npos, 0, 0};
  for (std::size_t k = 0; k < patterns.size(); ++k)
    if (std::size_t at = text.find(patterns[k], from); at < first.at) first = {at, patterns[k].size(), k};
  return first;
}

TEST(FindText, FindsTheFirstOccurrence) {
  EXPECT_EQ(find_text("X>CALLY:\n", ">CALL"), 1u);
  EXPECT_EQ(find_text("A>B>A:\n", "B>A"), 2u);
  EXPECT_EQ(find_text("x>n0call:\n", ">N0CALL"), std::nullopt);
  EXPECT_EQ(find_text("", ">"), std::nullopt);
}

TEST(PatternSearch, FindsTheFirstOccurrenceAtEveryOffset) {
  testing_support::at_every_level([] {
    const std::vector<std::vector<std::string_view>> pattern_sets = {
        {">K1ABC"},
        {"K1ABC>"},
        {">"},
        {"A>B", "B>A"},
        {"K1ABC>N0XYZ-7", "N0XYZ-7>K1ABC"},
        {"X>X", "X>X"},
        // A candidate is checked 16 bytes at once: patterns of 16 and more.
        {"K1ABC-7>N0XYZ-77"},
        {"KABC1N0XYZ-7>KABC1N0XYZ", "N0XYZ>K1"}};
    std::mt19937 rng(3);
    for (const auto& patterns : pattern_sets) {
      for (std::size_t size : {0, 5, 31, 32, 63, 64, 65, 100, 130, 300}) {
        for (int round = 0; round < 80; ++round) {
          // Filler made of the patterns' own bytes gives many near misses.
          std::string text(size, '.');
          for (char& c : text) c = ">KABC1N0XYZ-7."[rng() % 14];
          // Every second round a pattern is planted; every fourth, one with a
          // byte changed, which only the whole compare tells apart.
          if (size > 0 && round % 2 == 0) {
            std::string p(patterns[rng() % patterns.size()]);
            if (round % 4 == 0) p[rng() % p.size()] ^= 0x20;
            std::size_t at = rng() % size;
            text.replace(at, std::min(p.size(), size - at), p.substr(0, size - at));
          }
          std::size_t from = round % 3 == 0 ? 0 : rng() % (size + 2);
          Match want = naive(text, patterns, from);
          Match got = PatternSearch(patterns).find(text, from);
          ASSERT_EQ(got.at, want.at) << text << " from " << from;
          if (want.at != std::string_view::npos) {
            ASSERT_EQ(got.length, want.length);
            ASSERT_EQ(got.pattern, want.pattern);
          }
        }
      }
    }
  });
}

TEST(PatternSearch, NeverFindsAMatchThatRunsPastTheView) {
  testing_support::at_every_level([] {
    // The view ends inside a longer buffer whose next bytes complete the
    // pattern: a search that reads past the view's end must not see it.
    const std::vector<std::vector<std::string_view>> pattern_sets = {
        {">K1ABC"}, {"K1ABC-7>N0XYZ-77"}, {"A>B", "B>A"}, {"KABC1N0XYZ-7>KABC1N0XYZ", "N0XYZ>K1"}};
    for (const auto& patterns : pattern_sets) {
      for (std::string_view p : patterns) {
        for (std::size_t size = 1; size <= 200; ++size) {
          for (std::size_t cut = 1; cut < p.size() && cut <= size; ++cut) {
            std::string buffer = std::string(size - cut, '.') + std::string(p) + std::string(100, '.');
            std::string_view view(buffer.data(), size);
            for (std::size_t from : {std::size_t{0}, size - cut}) {
              ASSERT_EQ(PatternSearch(patterns).find(view, from).at, std::string_view::npos)
                  << p << " cut at " << cut << " of a view of " << size << " from " << from;
            }
          }
        }
      }
    }
  });
}

}  // namespace
}  // namespace listing
