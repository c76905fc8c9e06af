/*
 * Checks parse_command_line against tables of argument words, and the usage and help texts line by
 * line. Four tables split the outcomes: plain listings, listings with warnings, command lines that
 * list nothing, and option flags. The shown() overloads flatten words and parsed directions to
 * short text, so that a row can state its directions as plain strings and a failure prints
 * readably. Each table is walked by one loop whose assertions stream the row's own words, since
 * the line number of a failure is the same for every row.
 */
#include "listing/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace listing {
namespace {

// The quotes keep an empty word visible in a failure message: {"-r", ""} prints as '-r' ''.
std::string shown(const std::vector<std::string_view>& words) {
  std::string text;
  for (std::string_view w : words) text += "'" + std::string(w) + "' ";
  return text;
}

// A direction as "S1,S2>R1,R2", a pattern's '*' and a whole callsign's '!'
// after it.
std::string shown(const Direction& direction) {
  auto side = [](const std::vector<Callsign>& calls) {
    std::string text;
    for (const Callsign& call : calls) {
      // The comma depends on the text gathered so far, so none is put before the first callsign:
      // K1ABC and W2DEF give "K1ABC,W2DEF".
      text += (text.empty() ? "" : ",") + call.text;
      // The star is put back from the kind: the text K1 with kPrefix prints as "K1*", and K1ABC
      // with kWithSsid as "K1ABC-*".
      text += call.kind == Callsign::Kind::kPrefix ? "*" : call.kind == Callsign::Kind::kWithSsid ? "-*" : "";
      if (call.whole) text += "!";
    }
    return text;
  };
  // With -r the sender's side prints as nothing, which gives ">N0CALL". That side still has an
  // entry, one with empty text: the options test below reads senders[0] for -r as well.
  return side(direction.senders) + ">" + side(direction.receivers);
}

// A -b selection gives two entries, the second with its sides swapped, as "A>B" and "B>A"; the
// comparison with a row's list depends on that order.
std::vector<std::string> shown(const Selection& selection) {
  std::vector<std::string> directions;
  for (const Direction& direction : selection.directions) directions.push_back(shown(direction));
  return directions;
}

struct ListingCase {
  std::vector<std::string_view> words;
  std::string banner;
  std::vector<std::string> directions;
  bool between_mode;
};

// Only the first letter after the '-' chooses the listing, so "-received" acts as -r and "-bx" as
// -b. Callsigns come out in upper case while a byte such as \xe9 stays as it is, and one surplus
// word after -r or -s does not stop the listing. A pattern with a '*' is marked whole even without
// --exact, whereas a plain callsign beside it in the same list is not.
TEST(ParseCommandLine, ChoosesTheListing) {
  const std::vector<ListingCase> cases = {
      {{"-r", "n0call"}, "Listing all messages received by N0CALL\n", {">N0CALL"}, false},
      {{"-s", "n0call-5"}, "Listing all messages sent by N0CALL-5\n", {"N0CALL-5>"}, false},
      {{"-r", "n0call", "extra"}, "Listing all messages received by N0CALL\n", {">N0CALL"}, false},
      {{"-t", "ab", "cd"}, "Listing all messages sent by AB to CD\n", {"AB>CD"}, false},
      {{"-b", "a", "b"}, "Listing all messages sent between A and B\n", {"A>B", "B>A"}, true},
      {{"-received", "n0call"}, "Listing all messages received by N0CALL\n", {">N0CALL"}, false},
      {{"-bx", "x", "x"}, "Listing all messages sent between X and X\n", {"X>X", "X>X"}, true},
      {{"-r", "a/b\xe9z"}, "Listing all messages received by A/B\xe9Z\n", {">A/B\xe9Z"}, false},
      {{"-s", "123456789012345"},
       "Listing all messages sent by 123456789012345\n",
       {"123456789012345>"},
       false},
      {{"--lf", "--exact", "-t", "a", "b"}, "Listing all messages sent by A to B\n", {"A!>B!"}, false},
      // Lists, joined by ',' alone, and patterns.
      {{"-r", "k1abc,w2def"}, "Listing all messages received by K1ABC,W2DEF\n", {">K1ABC,W2DEF"}, false},
      {{"-r", "k1abc w2def"}, "Listing all messages received by K1ABC W2DEF\n", {">K1ABC W2DEF"}, false},
      {{"--exact", "-b", "k1abc,k1abc-9", "w2def"},
       "Listing all messages sent between K1ABC,K1ABC-9 and W2DEF\n",
       {"K1ABC!,K1ABC-9!>W2DEF!", "W2DEF!>K1ABC!,K1ABC-9!"},
       true},
      {{"-s", "k1abc-*"}, "Listing all messages sent by K1ABC-*\n", {"K1ABC-*!>"}, false},
      {{"-t", "k1*,*", "-*"}, "Listing all messages sent by K1*,* to -*\n", {"K1*!,*!>-*!"}, false},
      {{"-r", "123456789012345,12345678901234*"},
       "Listing all messages received by 123456789012345,12345678901234*\n",
       {">123456789012345,12345678901234*!"},
       false},
      {{"--ignore-case", "-s", "a,b"}, "Listing all messages sent by A,B\n", {"A,B>"}, false},
      // The ignored word may hold anything.
      {{"-s", "a", "b,,*c*"}, "Listing all messages sent by A\n", {"A>"}, false},
  };
  for (const ListingCase& c : cases) {
    const CommandLine command = parse_command_line(c.words);
    // Stops the test at the first row that is not a listing, because the selection compared below
    // is filled for kList alone; the parser's own problem text then tells why.
    ASSERT_EQ(command.action, CommandLine::Action::kList) << shown(c.words) << command.problem;
    EXPECT_EQ(command.selection.banner, c.banner) << shown(c.words);
    EXPECT_EQ(shown(command.selection), c.directions) << shown(c.words);
    EXPECT_EQ(command.selection.between_mode, c.between_mode) << shown(c.words);
  }
}

struct WarningCase {
  std::vector<std::string_view> words;
  // Compared as a whole, so number and order count: for {"-s", "", "x"} the ignored word is
  // reported before the empty callsign. An empty list demands that there be no warning.
  std::vector<std::string> warnings;
};

// A surplus word that begins with "--" gets the hint about options, while "-x" gets the one about
// standard input. Two empty callsigns share a single warning instead of getting one each, and
// --exact changes what an empty callsign is said to select.
TEST(ParseCommandLine, WarnsOfWordsThatListAllTheSameButMayNotMeanIt) {
  const std::vector<WarningCase> cases = {
      {{"-t", "a", "b"}, {}},
      {{"-s", "a", "a-very-long-third-word"},
       {"the word 'a-very-long-third-word' is ignored; the log is read from standard input"}},
      {{"-r", "a", "--lf"}, {"the word '--lf' is ignored; options go before the selection"}},
      {{"-r", "a", "-x"}, {"the word '-x' is ignored; the log is read from standard input"}},
      {{"-r", ""}, {"the callsign is empty, so every message is selected"}},
      {{"-s", "", "x"},
       {"the word 'x' is ignored; the log is read from standard input",
        "the callsign is empty, so every message is selected"}},
      {{"-t", "", ""}, {"both callsigns are empty, so every message is selected"}},
      {{"-b", "", "a"}, {"the first callsign is empty, so it stands for every station"}},
      {{"-t", "a", ""}, {"the second callsign is empty, so it stands for every station"}},
      {{"--exact", "-r", ""},
       {"the callsign is empty; with --exact only a header without a callsign there is selected"}},
  };
  for (const WarningCase& c : cases) {
    const CommandLine command = parse_command_line(c.words);
    ASSERT_EQ(command.action, CommandLine::Action::kList) << shown(c.words);
    EXPECT_EQ(command.warnings, c.warnings) << shown(c.words);
  }
}

struct UsageCase {
  std::vector<std::string_view> words;
  std::string problem;
};

// The rows also fix which problem is reported. An unknown option wins even over --help before it.
// Surplus words are counted after the callsigns: -r lists with one and refuses two, while -t
// refuses a single one. If a surplus word begins with "--", the hint is about options, even when
// another word such as 'log' comes first. The hint about a space appears when the selection word
// is longer than two characters and callsigns are lacking.
TEST(ParseCommandLine, SaysWhatIsWrongWithACommandLineThatListsNothing) {
  const std::vector<UsageCase> cases = {
      {{}, "no words given"},
      {{"--lf"}, "no selection given; use -r, -s, -t or -b"},
      {{"k1abc"}, "'k1abc' is no selection; use -r, -s, -t or -b"},
      {{"-x", "n0call"}, "'-x' is no selection; use -r, -s, -t or -b"},
      {{"-R", "n0call"}, "'-R' is no selection; use -r, -s, -t or -b"},
      {{"-", "n0call"}, "'-' is no selection; use -r, -s, -t or -b"},
      {{"r", "n0call"}, "'r' is no selection; use -r, -s, -t or -b"},
      {{"-r"}, "-r needs a callsign"},
      {{"-send"}, "-s needs a callsign (a space goes between -s and the callsign)"},
      {{"-t", "n0call"}, "-t needs two callsigns"},
      {{"-b"}, "-b needs two callsigns"},
      {{"-r", "a", "b", "c"}, "too many words: 'b' 'c'; the log is read from standard input"},
      {{"-t", "a", "b", "station.log", "x"},
       "too many words: 'station.log' 'x'; the log is read from standard input"},
      {{"-r", "1234567890123456"}, "the callsign '1234567890123456' has more than 15 characters"},
      {{"-t", "a", "1234567890123456"}, "the callsign '1234567890123456' has more than 15 characters"},
      // The third word of -r is no callsign: only its count matters.
      {{"-r", "1234567890123456", "1234567890123456"},
       "the callsign '1234567890123456' has more than 15 characters"},
      {{"--exact", "--bogus", "-r", "a"}, "unknown option '--bogus'"},
      {{"--", "-r", "a"}, "unknown option '--'"},
      {{"--crlf", "-r", "a"}, "unknown option '--crlf'"},
      {{"--aprs-is", "-r", "a"}, "unknown option '--aprs-is'"},
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
      // No callsign begins with "--": such a word is a misplaced option.
      {{"-r", "--exact", "k1abc"}, "'--exact' is no callsign; options go before the selection"},
      {{"-b", "--lf", "k1abc"}, "'--lf' is no callsign; options go before the selection"},
      {{"-t", "k1abc", "--messages"}, "'--messages' is no callsign; options go before the selection"},
      {{"-r", "--"}, "'--' is no callsign; options go before the selection"},
      {{"-t", "k1abc", "w2def", "--lf"}, "too many words: '--lf'; options go before the selection"},
      {{"-b", "a", "b", "log", "--lf"}, "too many words: 'log' '--lf'; options go before the selection"},
      {{"-r", "a", "--lf", "x"}, "too many words: '--lf' 'x'; options go before the selection"},
      // Lists hold no empty callsign, a callsign in a list is at most 15
      // characters long, its '*' counted, and has a '*' at its end alone.
      {{"-r", "k1abc,"}, "the callsign list 'k1abc,' holds an empty callsign"},
      {{"-r", ","}, "the callsign list ',' holds an empty callsign"},
      {{"-b", "a", "b,,c"}, "the callsign list 'b,,c' holds an empty callsign"},
      {{"-t", ",a", "b"}, "the callsign list ',a' holds an empty callsign"},
      {{"-r", "a,123456789012345*"}, "the callsign '123456789012345*' has more than 15 characters"},
      {{"-s", "k1*bc"}, "the callsign 'k1*bc' has a '*' before its end"},
      {{"-b", "a", "b,**"}, "the callsign '**' has a '*' before its end"},
      {{"-r", "*-"}, "the callsign '*-' has a '*' before its end"},
      // A callsign run into the selection.
      {{"-rk1abc"}, "-r needs a callsign (a space goes between -r and the callsign)"},
      {{"-tk1abc", "w2def"}, "-t needs two callsigns (a space goes between -t and the callsign)"},
      {{"-rk"}, "-r needs a callsign (a space goes between -r and the callsign)"},
      {{"-bk", "w2def"}, "-b needs two callsigns (a space goes between -b and the callsign)"},
  };
  for (const UsageCase& c : cases) {
    const CommandLine command = parse_command_line(c.words);
    // A wrong action does not end the loop here, since the problem text can be compared whatever
    // the action is; the remaining rows still run.
    EXPECT_EQ(command.action, CommandLine::Action::kUsage) << shown(c.words);
    EXPECT_EQ(command.problem, c.problem) << shown(c.words);
  }
}

struct OptionCase {
  std::vector<std::string_view> words;
  CommandLine::Action action;
  // The flags default to false, so a row lists them by position only as far as the last true one:
  // {Action::kList, false, true} sets exact_sender alone. A new flag belongs at the end, or the
  // values in the existing rows shift.
  bool lf_line_ends = false;
  // --exact marks only a side that the selection names: -s marks the sender, -r the receiver, -t
  // and -b both.
  bool exact_sender = false;
  bool exact_receiver = false;
  bool one_line = false;
  bool eight_bit = false;
  bool whole_messages = false;
};

// --help wins over --version given before it, and also over a word after it that is no selection.
// Options read before a bad selection keep their effect: {"--lf", "-x"} is refused with
// lf_line_ends true. Repeating --exact changes nothing.
TEST(ParseCommandLine, OptionsComeBeforeTheSelectionInAnyOrder) {
  using Action = CommandLine::Action;
  const std::vector<OptionCase> cases = {
      {{"--help"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{"--version", "--help"}, Action::kHelp},
      {{"--help", "-x"}, Action::kHelp},
      {{"--lf", "--version"}, Action::kVersion, true},
      {{"--lf", "-r", "a"}, Action::kList, true},
      {{"--exact", "-r", "a"}, Action::kList, false, false, true},
      {{"--exact", "-s", "a"}, Action::kList, false, true, false},
      {{"--exact", "--lf", "-t", "a", "b"}, Action::kList, true, true, true},
      {{"--lf", "--exact", "-b", "a", "b"}, Action::kList, true, true, true},
      {{"--exact", "--exact", "-b", "a", "b"}, Action::kList, false, true, true},
      {{"-b", "a", "b"}, Action::kList},
      {{"--lf", "-x"}, Action::kUsage, true},
      {{"--one-line", "-r", "a"}, Action::kList, false, false, false, true},
      {{"--ignore-case", "--exact", "-s", "a"}, Action::kList, false, true, false},
      {{"--8bit", "-r", "a"}, Action::kList, false, false, false, false, true},
      {{"--messages", "-r", "a"}, Action::kList, false, false, false, false, false, true},
      {{"--messages", "--8bit", "--exact", "--one-line", "--lf", "-t", "a", "b"},
       Action::kList,
       true,
       true,
       true,
       true,
       true,
       true},
  };
  for (const OptionCase& c : cases) {
    const CommandLine command = parse_command_line(c.words);
    EXPECT_EQ(command.action, c.action) << shown(c.words);
    EXPECT_EQ(command.lf_line_ends, c.lf_line_ends) << shown(c.words);
    // Directions are looked into for a listing alone; the rows for help, version and usage promise
    // none, and indexing an empty vector is undefined.
    if (c.action == Action::kList) {
      EXPECT_EQ(command.selection.directions[0].senders[0].whole, c.exact_sender) << shown(c.words);
      EXPECT_EQ(command.selection.directions[0].receivers[0].whole, c.exact_receiver) << shown(c.words);
    }
    EXPECT_EQ(command.selection.one_line, c.one_line) << shown(c.words);
    EXPECT_EQ(command.eight_bit, c.eight_bit) << shown(c.words);
    EXPECT_EQ(command.whole_messages, c.whole_messages) << shown(c.words);
  }
}

TEST(UsageText, FourLinesWithTheStarsInColumn32AndTheHelpAddsTheOptions) {
  std::string_view text = usage_text();
  int lines = 0;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    // This has to end the test: with npos, lf + 1 wraps round to 0, nothing would be removed and
    // the loop would never finish.
    ASSERT_NE(lf, std::string_view::npos);
    EXPECT_EQ(text.substr(0, 14), "Usage: lgscan ");
    // The search runs over all the text that is left, so a line without a star finds one further
    // on, at an index above 31, and fails as well.
    EXPECT_EQ(text.find('*'), 31u);
    EXPECT_EQ(text[lf - 1], '*');
    text.remove_prefix(lf + 1);
    ++lines;
  }
  EXPECT_EQ(lines, 4);
  // Must hold before the substr below, which cuts the usage lines off by their length and throws
  // if the help is shorter than that.
  ASSERT_TRUE(help_text().starts_with(usage_text()));
  // After the options line, a line to each option that begins with it, and
  // every line within 80 columns.
  std::string_view help = help_text().substr(usage_text().size());
  std::vector<std::string_view> options;
  while (!help.empty()) {
    const std::size_t lf = help.find('\n');
    ASSERT_NE(lf, std::string_view::npos);
    // lf is the line's length without its line feed, so 79 characters is the most that passes.
    EXPECT_LT(lf, 80u) << help.substr(0, lf);
    if (help.starts_with("--")) options.push_back(help.substr(0, help.find(' ')));
    help.remove_prefix(lf + 1);
  }
  // The order of the option lines is checked along with their names, so a new option needs its
  // place in this list too.
  EXPECT_EQ(options,
            (std::vector<std::string_view>{"--exact", "--ignore-case", "--lf", "--one-line", "--aprs", "--cr",
                                           "--8bit", "--messages", "--help", "--version"}));
}

}  // namespace
}  // namespace listing
