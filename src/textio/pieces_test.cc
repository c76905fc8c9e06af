/*
 * Checks piece_start at each kernel level, around line feeds and 255-character boundaries.
 */
#include "textio/pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "levels.h"

namespace textio {
namespace {

TEST(PieceStart, CountsPiecesFromTheLastLineFeedOrFromWhereAPieceBegins) {
  testing_support::at_every_level([] {
    std::string text = "ab\n" + std::string(600, 'x');
    EXPECT_EQ(piece_start(text, 0, 0), 0u);
    EXPECT_EQ(piece_start(text, 0, 2), 0u);
    EXPECT_EQ(piece_start(text, 0, 3), 3u);
    EXPECT_EQ(piece_start(text, 0, 18), 3u);
    EXPECT_EQ(piece_start(text, 0, 3 + 254), 3u);
    // Offset 255 opens the line's second piece, as 255 / 255 * 255 adds 255 to 3.
    EXPECT_EQ(piece_start(text, 0, 3 + 255), 3u + 255);
    EXPECT_EQ(piece_start(text, 0, text.size()), 3u + 510);
    // Counted from a piece boundary when no line feed lies between.
    EXPECT_EQ(piece_start(text, 3 + 255, 3 + 255 + 100), 3u + 255);
    // A position just past two full pieces counts as the start of a third, still empty.
    EXPECT_EQ(piece_start(std::string(510, 'x'), 0, 510), 510u);
    const std::string near = std::string(20, 'x') + "\nyy";
    EXPECT_EQ(piece_start(near, 0, 21), 21u);
    EXPECT_EQ(piece_start(near, 0, 22), 21u);
    // The line feed at 20 ends the piece begun at 0.
    EXPECT_EQ(piece_start(near, 0, 20), 0u);
    EXPECT_EQ(piece_start(near, 21, 22), 21u);
  });
}

}  // namespace
}  // namespace textio
