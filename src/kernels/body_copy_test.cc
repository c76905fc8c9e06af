// The body copy, at every level, against a loop over whole pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_texts.h"
#include "kernels/kernels.h"
#include "levels.h"

namespace kernels {
namespace {

using testing_support::at_every_level;
using testing_support::Padded;

// Whether a piece is a header of the shape, as the header rule says.
bool is_header(std::string_view piece, HeaderShape shape) {
  if (shape == HeaderShape::kOneLine) {
    const std::size_t arrow = piece.find('>');
    return arrow != std::string_view::npos && piece.find(':', arrow + 1) != std::string_view::npos;
  }
  return piece.ends_with(":\n") && piece.substr(0, piece.size() - 2).find('>') != std::string_view::npos;
}

// What the copy must do: the pieces one by one, each judged whole, and
// each written with a CR before its line feed.
struct Copied {
  std::size_t in = 0;
  std::string out;
};

Copied by_pieces(std::string_view text, HeaderShape shape, bool crs) {
  Copied copied;
  while (copied.in < text.size()) {
    std::string_view piece = text.substr(copied.in, kMaxPiece);
    if (const std::size_t lf = piece.find('\n'); lf != std::string_view::npos) piece = piece.substr(0, lf + 1);
    if (is_header(piece, shape)) break;
    for (char c : piece) {
      if (c == '\n' && crs) copied.out += '\r';
      copied.out += c;
    }
    copied.in += piece.size();
  }
  return copied;
}

// The copy of the level in use against the loop over pieces: where it
// stops, the count it writes and every byte of it, and nothing written
// before its output. The slack after the text, full of `poison`, must not
// count.
testing::AssertionResult copies_as_pieces(std::string_view text, HeaderShape shape, bool crs, char poison) {
  const Copied want = by_pieces(text, shape, crs);
  const Padded padded(text, poison);
  constexpr std::size_t kGuard = 16;
  std::string out(kGuard + 2 * text.size() + 64 + kSlack, '?');
  char* const room = out.data() + kGuard;
  const BodyStop stop = active().copy_body(padded.text(), shape, crs,
                                           PaddedOutput::within(room, 2 * text.size() + 64, out.size() - kGuard));
  if (stop.in != want.in) return testing::AssertionFailure() << "stopped at " << stop.in << ", not " << want.in;
  if (std::string_view(room, stop.out) != want.out)
    return testing::AssertionFailure() << "wrote '" << std::string_view(room, stop.out) << "', not '" << want.out
                                       << "'";
  if (out.substr(0, kGuard) != std::string(kGuard, '?'))
    return testing::AssertionFailure() << "wrote before its output";
  return testing::AssertionSuccess();
}

constexpr HeaderShape kShapes[] = {HeaderShape::kOwnLine, HeaderShape::kOneLine};

TEST(CopyBody, StopsAtTheFirstPieceThatIsAHeader) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string line_of_70(69, 'b');
  const std::vector<Case> cases = {
      {"no text", ""},
      {"a body and no header", "hello\nhi\n\nbye\n"},
      {"a header first", "A>B:\nhello\n"},
      {"a header after the body", "hello\nhi\nA>B:\nnext\n"},
      {"a last line without its line feed", "hello\nA>B:"},
      {"a ':' ends a line without a '>'", "note:\nA:B>C\nA>B: x\n"},
      {"a '>' in the line before the header's", "x>y\nab:\nA>B:\n"},
      {"a '>' after the ':'", "a:b>c\nA:>\n"},
      {"a header at the end of a block", std::string(58, 'a') + "\nA>B:\n"},
      {"a header across two blocks", std::string(61, 'a') + "\nA>B:\nz\n"},
      {"a ':' at the end of a block", std::string(62, 'a') + ":\nA>B:\n"},
      {"a ':' and its line feed in two blocks", std::string(30, 'a') + ">" + std::string(32, 'c') + ":\nx\n"},
      {"the '>' a block before its ':'", "A>" + line_of_70 + ":\nx\n"},
      {"a line of a piece that is a header", std::string(250, 'y') + "A>B:\nx\n"},
      {"the '>' in the piece before the header's", std::string(250, 'y') + "A>BCDEF" + ":\n"},
      {"a header as the last piece of a long line", std::string(255, 'y') + "A>B:\nx\n"},
      {"a long line's last piece holding only the ':'", "A>" + std::string(253, 'y') + ":\nz\n"},
      {"a long line's last piece only its line feed", "A>" + std::string(252, 'y') + ":\n"},
      {"two long lines", std::string(600, 'q') + "\n" + std::string(300, 'r') + ">s:\n"},
      {"headers back to back", "A>B:\nB>A:\n"},
      {"line feeds only", "\n\n\n\n"},
      {"a ':' after a '>' in a body line", "12:00 A>B,WIDE1:hi\nx\n"},
      {"a '>' and a ':' 255 characters apart", std::string(254, 'y') + ">" + std::string(254, 'z') + ":x\n"},
  };
  at_every_level([&] {
    for (const Case& c : cases)
      for (HeaderShape shape : kShapes)
        for (bool crs : {true, false})
          for (char poison : {'\n', ':', '>'})
            ASSERT_TRUE(copies_as_pieces(c.text, shape, crs, poison))
                << c.name << ", one line " << (shape == HeaderShape::kOneLine) << ", crs " << crs << ", poison "
                << static_cast<int>(poison);
  });
}

TEST(CopyBody, AgreesWithTheLoopOverPiecesOnRandomTexts) {
  // Lines that end in ':' and hold '>' often, now and then one longer than
  // a piece, and headers among them.
  at_every_level([] {
    std::mt19937 rng(17);
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      const std::size_t lines = rng() % 12;
      for (std::size_t line = 0; line < lines; ++line) {
        const std::size_t length = rng() % 8 == 0 ? 200 + rng() % 400 : rng() % 90;
        for (std::size_t i = 0; i < length; ++i) {
          const std::uint32_t r = rng() % 100;
          text += r < 2 ? '>' : r < 6 ? ':' : static_cast<char>('a' + r % 26);
        }
        if (rng() % 3 == 0) text += ':';
      if (rng() % 6 == 0) text += "A>B:";
        text += '\n';
      }
      if (!text.empty() && rng() % 4 == 0) text.pop_back();
      const HeaderShape shape = kShapes[round % 2];
      const bool crs = round % 5 != 0;
      ASSERT_TRUE(copies_as_pieces(text, shape, crs, ':')) << "round " << round << ": " << text;
    }
  });
}

}  // namespace
}  // namespace kernels
