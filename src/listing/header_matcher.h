// The test of a header against the callsigns of the command line: whether
// it selects the message, in which direction, and what text names that
// direction. The scan's kernel search only finds where a match may lie,
// by texts that every match holds; the matcher decides.
#ifndef LGSCAN_LISTING_HEADER_MATCHER_H_
#define LGSCAN_LISTING_HEADER_MATCHER_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/kernels.h"
#include "listing/command_line.h"

namespace listing {

// A line feed only ever ends a line: whether a text can be in one.
inline bool can_be_in_a_line(std::string_view text) { return text.find('\n') >= text.size() - 1; }

class HeaderMatcher {
 public:
  explicit HeaderMatcher(const Selection& selection);

  // Where a direction's pattern matched: [start, end) of the header.
  struct Match {
    std::size_t direction;
    std::size_t start;
    std::size_t end;
  };

  // The first direction that `header` holds a match of, and of its matches
  // the leftmost, and of those the longest, each '*' as long as it goes;
  // or, for a caller that only asks whether there is one, the first match
  // found.
  enum class Which { kLeftmostLongest, kAny };
  std::optional<Match> match(std::string_view header, Which which = Which::kLeftmostLongest) const;

  // Whether each direction is one plain callsign on either side, compared
  // as the log has it: its pattern, sender '>' receiver, is then a text
  // that a header holds, and the matches are the places where it stands
  // whole as stands_whole() says. The scan tests such patterns itself.
  bool literal() const { return literal_; }
  // Whether a match of one of candidates() in a header is a match of the
  // selection, as stands_whole() judges it, so that the scan need not call
  // match(): every callsign is plain and compared as the log has it, and
  // the texts are all the pairs of a sender and a receiver. The scan still
  // calls it for the text that names a direction.
  bool search_decides() const { return search_decides_; }
  // A literal direction's pattern.
  const std::string& pattern(std::size_t direction) const { return patterns_[direction]; }
  // Whether a literal match, or one that the search decides, at
  // text[at, at + length) stands whole where --exact asks it to.
  bool stands_whole(std::string_view text, std::size_t at, std::size_t length) const {
    return !(whole_sender_ && at > 0 && is_callsign_character(text[at - 1])) &&
           !(whole_receiver_ && at + length < text.size() && is_callsign_character(text[at + length]));
  }

  // Texts that every match holds, each with the '>' between its sender and
  // receiver, for the search in a log's lines: a literal direction's
  // pattern, else the fixed part around that '>', without case the part
  // of it with one letter in both cases of that letter; more than the
  // search takes give way to the '>' alone. A text that holds a line feed before its end,
  // which no line holds, is left out.
  std::vector<std::string> candidates() const;
  // Texts that every APRS message line that a match selects holds, though
  // the header that the match is in, its sender '>' its receiver, is not
  // the line's: those by the receivers where they are at most two, else
  // those by the senders; else the same where they are as few as the
  // search takes; else the "::" that begins every message.
  std::vector<std::string> aprs_candidates() const;

 private:
  // Whether a byte may stand right before a direction's '>' in a match, as
  // its sender's last (kNoByte for the header's start), and whether two may
  // stand right after it, as its receiver's first two (a NUL, which clean
  // text never holds, for the header's end): a cheap test that most
  // headers fail.
  static constexpr std::size_t kNoByte = 256;
  struct NextToArrow {
    std::array<bool, kNoByte + 1> before{};
    std::bitset<1 << 16> after;
  };

  // For each pair of a sender and a receiver of each direction, once, the
  // text around the '>' that every match of the two holds, in each case
  // where the letters fold; those that a line cannot hold left out.
  std::vector<std::string> pair_texts() const;

  std::vector<Direction> directions_;
  std::vector<NextToArrow> next_to_arrow_;
  bool fold_;
  bool literal_;
  bool search_decides_ = false;
  std::vector<std::string> patterns_;
  bool whole_sender_ = false;
  bool whole_receiver_ = false;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_HEADER_MATCHER_H_
