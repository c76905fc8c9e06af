#include "listing/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace listing {
namespace {

struct LineCase {
  std::vector<std::string_view> words;
  bool usage;
  std::string banner;
  std::string pattern1;
  std::string pattern2;
  bool between_mode;
};

TEST(ParseCommandLine, ChoosesTheListingOrTheUsageText) {
  const std::vector<LineCase> cases = {
      {{"-r", "n0call"}, false, "Listing all messages received by N0CALL\n", ">N0CALL", "", false},
      {{"-s", "n0call-5"}, false, "Listing all messages sent by N0CALL-5\n", "N0CALL-5>", "", false},
      {{"-r", "n0call", "extra"}, false, "Listing all messages received by N0CALL\n", ">N0CALL", "", false},
      {{"-t", "ab", "cd"}, false, "Listing all messages sent by AB to CD\n", "AB>CD", "", false},
      {{"-b", "a", "b"}, false, "Listing all messages sent between A and B\n", "A>B", "B>A", true},
      {{"-received", "n0call"}, false, "Listing all messages received by N0CALL\n", ">N0CALL", "", false},
      {{"-bx", "x", "x"}, false, "Listing all messages sent between X and X\n", "X>X", "X>X", true},
      {{"-r", "a/b\xe9z"}, false, "Listing all messages received by A/B\xe9Z\n", ">A/B\xe9Z", "", false},
      {{"-s", "123456789012345"},
       false,
       "Listing all messages sent by 123456789012345\n",
       "123456789012345>",
       "",
       false},
      {{"-t", "n0call"}, true, "", "", "", false},
      {{"-b", "n0call"}, true, "", "", "", false},
      {{"-x", "n0call"}, true, "", "", "", false},
      {{"-R", "n0call"}, true, "", "", "", false},
      {{"-", "n0call"}, true, "", "", "", false},
      {{"r", "n0call"}, true, "", "", "", false},
      {{"-r"}, true, "", "", "", false},
      {{}, true, "", "", "", false},
      {{"-r", "a", "b", "c"}, true, "", "", "", false},
      {{"-r", "1234567890123456"}, true, "", "", "", false},
      {{"-t", "a", "1234567890123456"}, true, "", "", "", false},
  };
  for (const LineCase& c : cases) {
    std::string shown;
    for (std::string_view w : c.words) shown += std::string(w) + " ";
    std::optional<Selection> selection = parse_command_line(c.words);
    ASSERT_EQ(!selection, c.usage) << shown;
    if (!selection) continue;
    EXPECT_EQ(selection->banner, c.banner) << shown;
    EXPECT_EQ(selection->pattern1, c.pattern1) << shown;
    EXPECT_EQ(selection->pattern2, c.pattern2) << shown;
    EXPECT_EQ(selection->between_mode, c.between_mode) << shown;
  }
}

TEST(ParseCommandLine, ThirdWordOfOneCallsignListingIsNotChecked) {
  std::vector<std::string_view> words = {"-s", "a", "a-very-long-third-word"};
  std::optional<Selection> selection = parse_command_line(words);
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->call2, "");
}

TEST(UsageText, FourLinesWithTheStarsInColumn32) {
  std::string_view text = usage_text();
  int lines = 0;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    ASSERT_NE(lf, std::string_view::npos);
    EXPECT_EQ(text.substr(0, 14), "Usage: lgscan ");
    EXPECT_EQ(text.find('*'), 31u);
    EXPECT_EQ(text[lf - 1], '*');
    text.remove_prefix(lf + 1);
    ++lines;
  }
  EXPECT_EQ(lines, 4);
}

}  // namespace
}  // namespace listing
