/*
 * Writes text through DosWriter into sinks held in memory, and checks which bytes arrive, in how
 * many writes, and what is left after a failed one. Output waits in the writer's buffer until room
 * runs out or flush is called, so the tests flush before they look at the sink. Buffer sizes start
 * at one byte, where a CR LF cannot fit and goes out a byte at a time, and the text that arrives
 * must not depend on them. The failure tests check that the first error sticks and that no write
 * follows it.
 */
#include "textio/dos_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "stream_harness.h"
#include "textio/memory_stream.h"

namespace textio {
namespace {

TEST(DosWriter, WritesEveryLineFeedAsCrLfAtAnyBufferSize) {
  const std::string text = "ab\n\ncd\ne";
  for (std::size_t buffer_size : {1, 2, 3, 4, 100}) {
    StringSink sink;
    DosWriter out(sink, buffer_size);
    // The parts are "ab\n\n", "c" and "d\ne", so line feeds fall at the end of one call and in the
    // middle of another.
    out.write(text.substr(0, 4));
    out.write(text.substr(4, 1));
    out.write(text.substr(5));
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(sink.text(), "ab\r\n\r\ncd\r\ne") << "buffer size " << buffer_size;
  }
}

TEST(DosWriter, WritesPiecesAndLineFeedsAsTheLineEndsAskAtAnyBufferSize) {
  // The empty piece cannot take the direct way into the buffer, which looks at a piece's last
  // character; it goes to write, which does nothing with it.
  const std::vector<std::string_view> pieces = {"ab\n", "\n", "cde", "f\n", "", "g"};
  for (LineEnds line_ends : {LineEnds::kCrLf, LineEnds::kLf}) {
    const std::string want = line_ends == LineEnds::kCrLf ? "ab\r\n\r\ncdef\r\ng" : "ab\n\ncdef\ng";
    // "ab\n" needs four bytes with its CR: at size 3 it goes through write, and at 4 it just fits
    // an empty buffer.
    for (std::size_t buffer_size : {1, 2, 3, 4, 5, 100}) {
      StringSink by_piece, whole;
      DosWriter out(by_piece, buffer_size, line_ends);
      DosWriter at_once(whole, buffer_size, line_ends);
      for (std::string_view piece : pieces) out.write_piece(piece);
      at_once.write("ab\n\ncdef\ng");
      EXPECT_TRUE(out.flush());
      EXPECT_TRUE(at_once.flush());
      EXPECT_EQ(by_piece.text(), want) << "buffer size " << buffer_size;
      EXPECT_EQ(whole.text(), want) << "buffer size " << buffer_size;
    }
  }
}

TEST(DosWriter, WritesAPieceWithSlackAsItIsWhateverFollowsIt) {
  // A short piece with slack goes into the buffer as a whole block of 64
  // bytes: the bytes after it must never show, whatever room is left.
  for (LineEnds line_ends : {LineEnds::kCrLf, LineEnds::kLf}) {
    // 63, 64 and 65 lie around the block of 64 bytes, up to which a piece is copied as a whole
    // block.
    for (std::size_t length : {1, 2, 63, 64, 65, 255}) {
      const std::string line = std::string(length - 1, 'y') + "\n";
      kernels::PaddedBuffer text(length + kernels::kSlack);
      // Fills the slack too, so a block copied for a piece of one byte carries 63 z's into the
      // buffer, which the next piece or the flush must leave out.
      std::fill(text.data(), text.data() + text.size(), 'z');
      std::copy(line.begin(), line.end(), text.data());
      const kernels::PaddedText piece = text.text(0, length);
      // At `length` the piece has no room for a CR and goes through write; one byte more is just
      // enough; the largest size holds all three pieces with their CRs.
      for (std::size_t buffer_size : {length, length + 1, length + 2, 3 * length + 64}) {
        StringSink by_piece, whole;
        DosWriter out(by_piece, buffer_size, line_ends);
        DosWriter at_once(whole, buffer_size, line_ends);
        for (int i = 0; i < 3; ++i) {
          out.write_piece(piece);
          at_once.write(piece.view());
        }
        EXPECT_TRUE(out.flush());
        EXPECT_TRUE(at_once.flush());
        EXPECT_EQ(by_piece.text(), whole.text()) << "length " << length << ", buffer size " << buffer_size;
      }
    }
  }
}

TEST(DosWriter, GathersOutputIntoLargeWrites) {
  StringSink sink;
  DosWriter out(sink, 1024);
  for (int i = 0; i < 1000; ++i) out.write(i % 10 == 0 ? "\n" : "x");
  out.flush();
  // A hundred of the characters are line feeds and take two bytes each: 900 + 200 = 1100.
  EXPECT_EQ(sink.text().size(), 1100u);
  // After 930 characters 1023 bytes are buffered, and one byte of room is too little for a
  // possible CR LF. They go out as one write, and flush sends the other 77.
  EXPECT_EQ(sink.writes(), 2u);
}

TEST(DosWriter, RemembersTheFirstFailureAndDropsLaterOutput) {
  StringSink sink(4, ENOSPC);
  DosWriter out(sink, 3);
  // The buffer goes out two characters at a time, as a third might need two bytes. "ab" and "cd"
  // fill the sink's four bytes, and "ef" meets the failure.
  out.write("abcdef\n");
  out.write("more");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  std::size_t writes = sink.writes();
  out.write("still more\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(sink.writes(), writes);
  EXPECT_EQ(sink.text(), "abcd");
}

TEST(DosWriter, AOneByteBufferStopsAtAFailureOnTheCrOfALineFeed) {
  StringSink sink(2, EIO);
  DosWriter out(sink, 1);
  out.write("ab\ncd");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), EIO);
  EXPECT_EQ(sink.text(), "ab");
  // 'a', 'b' and the refused CR make three writes. The line feed after the CR is dropped without a
  // write.
  EXPECT_EQ(sink.writes(), 3u);
}

// A sink that fills and then fails, at any point: what it took is the
// text's start, the failure is remembered, and no write is tried after it.
TEST(DosWriter, StopsAtTheFirstFailureWhereverTheSinkFills) {
  // It ends with a line feed, so the search for one in the loop below finds it every time.
  const std::string text = "ab\n\ncd\n" + std::string(300, 'x') + "\ne\n";
  for (LineEnds line_ends : {LineEnds::kCrLf, LineEnds::kLf}) {
    std::string want;
    for (char c : text) want += line_ends == LineEnds::kCrLf && c == '\n' ? "\r\n" : std::string(1, c);
    for (int error : {EPIPE, ENOSPC, EIO})
      for (std::size_t room :
           {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{200}})
        for (std::size_t buffer_size : {1, 2, 3, 64, 1 << 16})
          for (bool by_piece : {false, true}) {
            SCOPED_TRACE("error " + std::to_string(error) + ", room " + std::to_string(room) +
                         ", buffer size " + std::to_string(buffer_size) + (by_piece ? ", by piece" : ""));
            testing_support::ScriptedSink sink({.room = room, .error = error});
            DosWriter out(sink, buffer_size, line_ends);
            for (std::size_t at = 0; at < text.size();) {
              const std::size_t lf = text.find('\n', at);
              const std::string_view line = std::string_view(text).substr(at, lf + 1 - at);
              if (by_piece)
                out.write_piece(line);
              else
                out.write(line);
              at += line.size();
              // Every line goes out, as before a read of a slow input.
              out.flush();
            }
            EXPECT_FALSE(out.flush());
            EXPECT_EQ(out.error(), error);
            // The sink keeps the part of a write that still fits, so the text can stop between a
            // CR and its line feed.
            EXPECT_EQ(sink.text(), want.substr(0, room));
            EXPECT_EQ(sink.writes_after_failure(), 0u);
          }
  }
}

// A sink that refuses one write, the first unless told, and takes every
// other, as a device might after a passing fault.
class FailsOnceSink : public ByteSink {
 public:
  explicit FailsOnceSink(std::size_t failing = 1) : failing_(failing) {}
  int write(std::string_view bytes) override {
    // Counted before the comparison, so the first write is number 1; a refused write counts but
    // leaves no text.
    if (++writes_ == failing_) return EIO;
    text_.append(bytes);
    return 0;
  }
  std::string text_;
  std::size_t writes_ = 0;

 private:
  std::size_t failing_;
};

TEST(DosWriter, AOneByteBufferWritesTheCrAndTheLfOfALineFeedApart) {
  FailsOnceSink sink(2);
  DosWriter out(sink, 1);
  out.write("\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), EIO);
  EXPECT_EQ(sink.text_, "\r");
  EXPECT_EQ(sink.writes_, 2u);
}

TEST(DosWriter, TheFirstFailureSticksThoughTheSinkRecovers) {
  // At 1 and 4 bytes the failure comes inside write; at 100 the text is only gathered, and flush
  // meets it.
  for (std::size_t buffer_size : {1, 4, 100}) {
    FailsOnceSink sink;
    DosWriter out(sink, buffer_size);
    out.write("abcdef\n");
    EXPECT_FALSE(out.flush());
    out.write("after the failure\n");
    EXPECT_FALSE(out.flush()) << "buffer size " << buffer_size;
    EXPECT_EQ(out.error(), EIO);
    // Nothing after the failed write reaches the sink as if it had been written.
    EXPECT_EQ(sink.text_, "") << "buffer size " << buffer_size;
  }
}

}  // namespace
}  // namespace textio
