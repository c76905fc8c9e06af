/*
 * Checks, row by row from two tables, what the matcher makes of a command line. Each row's words
 * go through parse_command_line, so the tests also lean on the parser to upper-case callsigns and
 * to turn the options into directions. The resulting selection builds a HeaderMatcher, whose
 * match() is compared with an expected piece of the header in the first test, and whose
 * candidates() and aprs_candidates() are compared with expected texts in the second. Rows share no
 * state, so they can be added or moved freely.
 */
#include "listing/header_matcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace listing {
namespace {

// One command line tried on one header. The views point at string literals, so they outlive the
// table.
struct MatchCase {
  std::vector<std::string_view> words;
  // Given with its colon and line feed: the colon is no callsign character, so it ends a
  // receiver's star, as in "X>K1ABC-9:\n", where the match stops after the 9.
  std::string_view header;
  // The text that matched, and its direction, or "" for no match.
  std::string_view text;
  // Counts from 0 and matters for -b, where the sender-to-receiver direction is 0 and the reverse
  // is 1. It is not looked at in rows that expect no match.
  std::size_t direction = 0;
};

TEST(HeaderMatcher, FindsTheLeftmostLongestMatchOfTheFirstDirectionThatHasOne) {
  // In "A>BC>B:\n" with -b * b*, the first '>' gives start 0 and end 4; the sender at the second
  // '>' starts at 2, right of that, so "A>BC" stays the best.
  const std::vector<MatchCase> cases = {
      {{"-r", "b"}, "A>B:\n", ">B"},
      {{"-r", "b"}, "A>C:\n", ""},
      {{"-r", "b,c"}, "A>C:\n", ">C"},
      {{"-r", "b,bc"}, "A>BC:\n", ">BC"},
      {{"--exact", "-r", "b,bc"}, "A>BCD,X>B:\n", ">B"},
      {{"-s", "a"}, "XA>B:\n", "A>"},
      {{"--exact", "-s", "a"}, "XA>B,A>C:\n", "A>"},
      {{"-t", "a,xa", "b"}, "XA>B:\n", "XA>B"},
      {{"-b", "a", "b"}, "B>A,A>B:\n", "A>B"},
      {{"-b", "a", "b"}, "B>A:\n", "B>A", 1},
      {{"-b", "a", "b,bb"}, "BB>A:\n", "BB>A", 1},
      // Patterns: the star as long as it goes, whole callsigns only.
      {{"-s", "k1abc-*"}, "K1ABC>X:\n", "K1ABC>"},
      {{"-s", "k1abc-*"}, "K1ABC-7>X:\n", "K1ABC-7>"},
      {{"-s", "k1abc-*"}, "K1ABC-7-1>X:\n", "K1ABC-7-1>"},
      {{"-s", "k1abc-*"}, "K1ABC->X:\n", "K1ABC->"},
      {{"-s", "k1abc-*"}, "XK1ABC-7>X:\n", ""},
      {{"-s", "k1abc-*"}, "K1ABCD>X:\n", ""},
      {{"-s", "k1abc-*"}, "/K1ABC>X:\n", ""},
      {{"-s", "k1abc-*"}, "W1X,K1ABC-3>X:\n", "K1ABC-3>"},
      {{"-r", "k1abc-*"}, "X>K1ABC:\n", ">K1ABC"},
      {{"-r", "k1abc-*"}, "X>K1ABC-9,WIDE:\n", ">K1ABC-9"},
      {{"-r", "k1abc-*"}, "X>K1ABC-9/P:\n", ">K1ABC-9/P"},
      {{"-r", "k1abc-*"}, "X>K1ABCD:\n", ""},
      {{"-r", "k1abc-*"}, "X>K1ABC/P:\n", ""},
      {{"-r", "k1abc-*"}, "X>K1ABCD,Y>K1ABC-2:\n", ">K1ABC-2"},
      {{"-s", "k1*"}, "K1>X:\n", "K1>"},
      {{"-s", "k1*"}, "K1XYZ-9>X:\n", "K1XYZ-9>"},
      {{"-s", "k1*"}, "AK1>X:\n", ""},
      {{"-s", "k1*"}, "K2>X:\n", ""},
      {{"-s", "k1*"}, "K1a>X:\n", "K1a>"},
      {{"-s", "k1*"}, "k1>X:\n", ""},
      {{"-r", "k1*"}, "X>K1ABC-9:\n", ">K1ABC-9"},
      {{"-s", "*"}, ">X:\n", ">"},
      {{"-s", "*"}, "AB>X:\n", "AB>"},
      {{"--exact", "-s", "*"}, "A B>X:\n", "B>"},
      {{"-s", ""}, "AB>X:\n", ">"},
      {{"--exact", "-s", ""}, "AB>X:\n", ""},
      {{"-r", "*"}, "A>:\n", ">"},
      {{"-t", "*", "*"}, "12:00 AB-1>CD,E:\n", "AB-1>CD"},
      {{"-t", "k1*", "w2def"}, "K1A>W2DEFG:\n", "K1A>W2DEF"},
      {{"--exact", "-t", "k1*", "w2def"}, "K1A>W2DEFG:\n", ""},
      {{"-s", "a b*"}, "XA BC>Y:\n", ""},
      {{"-s", "a b*"}, "X A BC>Y:\n", "A BC>"},
      {{"-s", "a b*"}, "X A B>Y:\n", "A B>"},
      {{"-s", "-*"}, " ->X:\n", "->"},
      {{"-s", "-*"}, " >X:\n", ">"},
      {{"-s", "-*"}, "A->X:\n", ""},
      {{"-s", "-*"}, "A>X:\n", ""},
      // The leftmost of the matches, then the longest.
      {{"-b", "*", "b*"}, "A>BC>B:\n", "A>BC"},
      {{"-t", "a,*", "b,bc"}, "XA>BC:\n", "XA>BC"},
      {{"-t", "a,b*", "c"}, "B1>A>C:\n", "A>C"},
      {{"-r", "b,b-*"}, "A>B-1:\n", ">B-1"},
      // Letters without case.
      {{"--ignore-case", "-s", "k1abc"}, "k1Abc>X:\n", "k1Abc>"},
      {{"--ignore-case", "-r", "k1*"}, "x>k1xyz-1:\n", ">k1xyz-1"},
      {{"--ignore-case", "--exact", "-r", "k1abc"}, "x>k1abcd:\n", ""},
      {{"--ignore-case", "-b", "a", "b"}, "b>a:\n", "b>a", 1},
      {{"--ignore-case", "-s", "\xc0"}, "\xe0>X:\n", ""},
  };
  for (const MatchCase& c : cases) {
    const CommandLine command = parse_command_line(c.words);
    // Without a list action there is no selection worth matching; the assertion ends the whole
    // test, and the last word tells which row failed.
    ASSERT_EQ(command.action, CommandLine::Action::kList) << c.words.back();
    // The matcher is a temporary, which is fine because a match holds only offsets into the
    // header.
    const std::optional<HeaderMatcher::Match> match = HeaderMatcher(command.selection).match(c.header);
    // A match holds at least its '>', so an empty text is free to mean that there is none.
    if (c.text.empty()) {
      EXPECT_FALSE(match) << c.words.back() << " in " << c.header;
      EXPECT_FALSE(HeaderMatcher(command.selection).match(c.header, HeaderMatcher::Which::kAny));
      continue;
    }
    // Asserted, not just expected, since the lines below read through the optional.
    ASSERT_TRUE(match) << c.words.back() << " in " << c.header;
    // Asked only whether there is one, the matcher finds one, of the same
    // direction.
    const std::optional<HeaderMatcher::Match> any =
        HeaderMatcher(command.selection).match(c.header, HeaderMatcher::Which::kAny);
    ASSERT_TRUE(any) << c.words.back() << " in " << c.header;
    // The text is not compared here, because kAny stops at the first sender and receiver that fit:
    // for -t a,xa b in "XA>B:\n" it settles for "A>B", while the full search gives "XA>B".
    EXPECT_EQ(any->direction, c.direction) << c.words.back() << " in " << c.header;
    EXPECT_EQ(c.header.substr(match->start, match->end - match->start), c.text)
        << c.words.back() << " in " << c.header;
    EXPECT_EQ(match->direction, c.direction) << c.words.back() << " in " << c.header;
  }
}

struct CandidateCase {
  std::vector<std::string_view> words;
  // Compared in order: shortest first, and equal lengths in the order of the pairs. Literal
  // directions keep one pattern each, so -b x x lists "X>X" twice.
  std::vector<std::string> candidates;
  // Empty where no message can match, as for a receiver of ten characters, W2DEFGHIJK, which does
  // not fit in the nine of a message.
  std::vector<std::string> aprs_candidates;
};

TEST(HeaderMatcher, GivesTheSearchTextsThatEveryMatchHolds) {
  // With -t k1* a,b,c the receivers give six texts, "::A" and ">A" and so on, more than the
  // preferred two, so the sender's single "K1" is taken. With -r b,c both ways give the same four,
  // so those by the receivers stand.
  const std::vector<CandidateCase> cases = {
      {{"-r", "b"}, {">B"}, {"::B", ">B"}},
      {{"-s", "a"}, {"A>"}, {"A>"}},
      {{"-b", "a", "b"}, {"A>B", "B>A"}, {"A>", "B>"}},
      {{"-b", "x", "x"}, {"X>X", "X>X"}, {"::X", "X>X"}},
      {{"-b", "a:\n", "b"}, {"B>A:\n"}, {}},
      {{"-r", "b,c"}, {">B", ">C"}, {"::B", ">B", "::C", ">C"}},
      {{"-s", "a,b"}, {"A>", "B>"}, {"A>", "B>"}},
      {{"-s", "a,b,c"}, {"A>", "B>", "C>"}, {"A>", "B>", "C>"}},
      // Eight texts at most, as many as the search takes.
      {{"-s", "a,b,c,d,e,f,g,h"},
       {"A>", "B>", "C>", "D>", "E>", "F>", "G>", "H>"},
       {"A>", "B>", "C>", "D>", "E>", "F>", "G>", "H>"}},
      {{"-s", "a,b,c,d,e,f,g,h,i"}, {">"}, {"::"}},
      {{"-t", "a,b", "c"}, {"A>C", "B>C"}, {"A>", "B>"}},
      {{"-t", "a", "b:\nc,d"}, {"A>D"}, {"::D", "A>D"}},
      {{"-r", "k1abc-*"}, {">K1ABC"}, {"::K1ABC", ">K1ABC"}},
      {{"-s", "k1*"}, {">"}, {"K1"}},
      {{"-t", "k1*", "w2*"}, {">W2"}, {"::W2", ">W2"}},
      {{"-t", "k1*", "a,b,c"}, {">A", ">B", ">C"}, {"K1"}},
      {{"-t", "k1abcdefg*", "w2"}, {">W2"}, {"::W2"}},
      {{"-t", "*", "w2def"}, {">W2DEF"}, {"::W2DEF", ">W2DEF"}},
      {{"-t", "*", "w2defghijk"}, {">W2DEFGHIJK"}, {}},
      {{"-t", "a>*", "b"}, {">B"}, {"::"}},
      {{"-t", "a>b", "c"}, {"A>B>C"}, {"::B>C", "A>B>C"}},
      {{"--ignore-case", "-r", "b"}, {">B", ">b"}, {"::"}},
      {{"--ignore-case", "-r", "k1abc"}, {">K1", ">k1"}, {"::"}},
      {{"--ignore-case", "-r", "12-a/3b"}, {">12-A/3", ">12-a/3"}, {"::"}},
      {{"--ignore-case", "-r", "123"}, {">123"}, {"::"}},
      {{"--ignore-case", "-s", "k1abc-9"}, {"C-9>", "c-9>"}, {"::"}},
      {{"--ignore-case", "-s", "a"}, {"A>", "a>"}, {"::"}},
      {{"--ignore-case", "-s", "12"}, {"12>"}, {"::"}},
      {{"--ignore-case", "-s", "k1*"}, {">"}, {"::"}},
      {{"--ignore-case", "-t", "k1*", "w2def-*"}, {">W2", ">w2"}, {"::"}},
      {{"--ignore-case", "-r", "a,b"}, {">A", ">a", ">B", ">b"}, {"::"}},
      {{"--ignore-case", "-b", "a", "b"}, {">B", ">b", ">A", ">a"}, {"::"}},
  };
  for (const CandidateCase& c : cases) {
    const CommandLine command = parse_command_line(c.words);
    ASSERT_EQ(command.action, CommandLine::Action::kList) << c.words.back();
    // Both calls are const, so one matcher serves them in either order.
    const HeaderMatcher matcher(command.selection);
    // The first word is printed too, since rows with the same callsigns often differ only in their
    // option.
    EXPECT_EQ(matcher.candidates(), c.candidates) << c.words[0] << " " << c.words.back();
    EXPECT_EQ(matcher.aprs_candidates(), c.aprs_candidates) << c.words[0] << " " << c.words.back();
  }
}

}  // namespace
}  // namespace listing
