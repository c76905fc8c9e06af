/*
 * Runs DosWriter against sinks held in memory and checks the bytes that arrive, how many writes
 * carried them and which error is kept. Small buffers push the text through the writer's different
 * paths: direct copy of a piece, widening copy, single bytes. Output may wait in the buffer, so
 * the tests call flush() before they look at the sink.
 */
#include "textio/dos_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "textio/memory_stream.h"

namespace textio {
namespace {

TEST(DosWriter, WritesEveryLineFeedAsCrLfAtAnyBufferSize) {
  const std::string text = "ab\n\ncd\ne";
  // With CR LF the writer wants two free bytes per character, so a buffer of 1 goes byte by byte.
  for (std::size_t buffer_size : {1, 2, 3, 4, 100}) {
    StringSink sink;
    DosWriter out(sink, buffer_size);
    out.write(text.substr(0, 4));
    out.write(text.substr(4, 1));
    out.write(text.substr(5));
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(sink.text(), "ab\r\n\r\ncd\r\ne") << "buffer size " << buffer_size;
  }
}

TEST(DosWriter, WritesPiecesAndLineFeedsAsTheLineEndsAskAtAnyBufferSize) {
  const std::vector<std::string_view> pieces = {"ab\n", "\n", "cde", "f\n", "", "g"};
  for (LineEnds line_ends : {LineEnds::kCrLf, LineEnds::kLf}) {
    const std::string want = line_ends == LineEnds::kCrLf ? "ab\r\n\r\ncdef\r\ng" : "ab\n\ncdef\ng";
    // A piece is copied directly if the free room exceeds its length: "ab\n" and its CR just fill
    // a buffer of 4, while one of 3 sends it through write(). So does the empty piece, which adds
    // nothing.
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
    for (std::size_t length : {1, 2, 63, 64, 65, 255}) {
      const std::string line = std::string(length - 1, 'y') + "\n";
      kernels::PaddedBuffer text(length + kernels::kSlack);
      std::fill(text.data(), text.data() + text.size(), 'z');
      std::copy(line.begin(), line.end(), text.data());
      const kernels::PaddedText piece = text.text(0, length);
      // `length` is one byte too small for the direct copy; `length + 1` is just enough, and a CR
      // LF line fills it. The largest size gathers the three pieces without a flush between them.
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
  // 900 letters and 100 line feeds make 1100 bytes. After 930 characters the buffer holds 1023,
  // one byte short of room for a CR LF, and is flushed; the other 77 follow at the end.
  for (int i = 0; i < 1000; ++i) out.write(i % 10 == 0 ? "\n" : "x");
  out.flush();
  EXPECT_EQ(sink.text().size(), 1100u);
  EXPECT_EQ(sink.writes(), 2u);
}

TEST(DosWriter, RemembersTheFirstFailureAndDropsLaterOutput) {
  StringSink sink(4, ENOSPC);
  DosWriter out(sink, 3);
  // Flushes come two bytes at a time: "ab" and "cd" fill the sink, and "ef" is refused.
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
  // The third write is the refused CR; its LF is dropped, since flush() makes no call once an
  // error is set.
  out.write("ab\ncd");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), EIO);
  EXPECT_EQ(sink.text(), "ab");
  EXPECT_EQ(sink.writes(), 3u);
}

// A sink that refuses its first write and takes every later one, as a
// device might after a passing fault.
class FailsOnceSink : public ByteSink {
 public:
  int write(std::string_view bytes) override {
    if (++writes_ == 1) return EIO;
    text_.append(bytes);
    return 0;
  }
  std::string text_;
  std::size_t writes_ = 0;
};

TEST(DosWriter, TheFirstFailureSticksThoughTheSinkRecovers) {
  // Sizes 1 and 4 meet the failure inside write(); at 100 the eight bytes wait for flush().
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
