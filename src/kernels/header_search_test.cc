// The header search, at every level, against a piece at a time.
#include "kernels/header_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_texts.h"
#include "levels.h"
#include "textio/pieces.h"

namespace kernels {
namespace {

using testing_support::at_every_level_guarded;
using testing_support::Padded;
using testing_support::random_bytes;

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

// A piece at a time, by the rule: up to a line feed or 255 characters; in
// pieces that end in ':' and a line feed, or in any piece.
Stop naive_stop(const std::vector<std::string_view>& patterns, std::string_view text, std::size_t from,
                PatternSet::Stop stop_in) {
  for (std::size_t start = from; start < text.size();) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end =
        std::min({lf == std::string_view::npos ? text.size() : lf + 1, start + 255, text.size()});
    if (stop_in == PatternSet::Stop::kInAnyLine || text.substr(start, end - start).ends_with(":\n")) {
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
    if (stop.at + set.sizes[stop.pattern] <= end &&
        (set.stop == PatternSet::Stop::kInAnyLine ||
         window.view().substr(start, end - start).ends_with(":\n")))
      return {stop.at, stop.pattern, start, end};
    search_from = piece_from = end;
  }
}

TEST(FindHeader, StopsWhereAPieceAtATimeDoesInHeadersOrInAnyLine) {
  at_every_level_guarded([] {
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
        {"KABC1N0XYZ-7>KABC1", "KABC1N0XYZ-7>KAB"},
        // Three to eight patterns, which the levels search as four or eight.
        {">K1ABC", ">N0XYZ-7", ">KA"},
        {"A>B", "B>A", "K1ABC>", ">N0XYZ-7"},
        {">K1ABC", ">K1", ">N0XYZ", "-7>", ">X"},
        {">K1ABC", ">N0XYZ-7", ">KA", ">B", "C1>", "Z-7>K", ">A", "X>X"},
        // Bytes with the top bit set, and a pattern of one byte, at the
        // places that four or more patterns are filtered by.
        {">\xC9\xC9\xC9", "\xC9>", ">", "A>\xC9"},
        {"\xC9K1>", "\x9CK1>", "K\xC9>", ">K1\xC9", ">K1\x9C"},
        // Eight that begin with the same byte, as a list of receivers do.
        {">K1ABC", ">K1", ">N0XYZ-7", ">KA", ">B", ">\xC9", ">Z-7", ">X"}};
    std::mt19937 rng(3);
    for (const auto stop_in : {PatternSet::Stop::kInHeaders, PatternSet::Stop::kInAnyLine})
      for (const auto& patterns : pattern_sets) {
        const PatternSet set(patterns, stop_in);
        for (int round = 0; round < 400; ++round) {
          // Lines mostly short, some of more than 64 and of more than 255
          // bytes, of the patterns' own bytes, many ending in ':'.
          std::string text;
          const std::size_t lines = rng() % 12;
          for (std::size_t n = 0; n < lines; ++n) {
            const std::size_t length = rng() % 4 == 0 ? rng() % 600 : rng() % 40;
            std::string line(length, '.');
            for (char& c : line) c = ">KABC1N0XYZ-7.:\xC9\x9C"[rng() % 17];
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
          ASSERT_EQ(kernel_stop(set, padded.text(), from), naive_stop(patterns, text, from, stop_in))
              << "round " << round << " from " << from << ": " << text;
        }
      }
  });
}

TEST(FindHeader, NeverStopsAtAMatchThatRunsPastTheWindow) {
  at_every_level_guarded([] {
    // The window ends inside a longer buffer whose next bytes complete the
    // pattern and a header: a search that looks past the window must not
    // see it.
    const std::vector<std::vector<std::string_view>> pattern_sets = {{">K1ABC"},
                                                                     {"K1ABC-7>N0XYZ-7"},
                                                                     {"K1ABC-7>N0XYZ-77"},
                                                                     {"A>B", "B>A"},
                                                                     {"KABC1N0XYZ-7>KABC1N0XYZ", "N0XYZ>K1"},
                                                                     {">K1ABC", ">N0XYZ-7", ">KA"},
                                                                     {">K1ABC", ">N0XYZ-7", ">KA", ">B", "C1>",
                                                                      "Z-7>K", ">A", "K1ABC-7>N0XYZ-77"}};
    for (const auto& patterns : pattern_sets) {
      const PatternSet set(patterns);
      for (std::string_view p : patterns) {
        for (std::size_t size = 1; size <= 200; ++size) {
          for (std::size_t cut = 1; cut <= p.size() && cut <= size; ++cut) {
            const std::string buffer = std::string(size - cut, '.') + std::string(p) + ":\n";
            const Padded padded(buffer, '\n');
            ASSERT_EQ(kernel_stop(set, padded.text().substr(0, size), 0), kNoStop)
                << p << " cut at " << cut << " of a window of " << size;
          }
        }
      }
    }
  });
}

}  // namespace
}  // namespace kernels
